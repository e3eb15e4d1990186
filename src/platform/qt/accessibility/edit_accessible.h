#pragma once
// The date and amount edits as a screen reader sees them: editable texts
// named by their captions, with the drop-down (calendar, calculator) as an
// action; the amount edit also gives its amount as a value. And the web
// address field as a link that opens.
#include <QAccessibleWidget>

class QLineEdit;

namespace platform::qt {

class HyperlinkField;

namespace accessibility {

// A single-line edit's text as shown, its cursor and selection, and changes
// made through it as if typed.
class LineEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    LineEditAccessible(QLineEdit* edit, QAccessible::Role role);

    QLineEdit* lineEdit() const;

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

protected:
    // The text read out: the one shown, unless a subclass knows better.
    virtual QString readText() const;
};

// A date or amount edit with its drop-down. `edit` is a DbDateEdit, or a
// DbCalcEdit when `isAmount`.
class DropDownEditAccessible : public LineEditAccessible, public QAccessibleValueInterface {
public:
    // `isAmount`: the edit holds an amount, also given as a value.
    DropDownEditAccessible(QLineEdit* edit, bool isAmount);

    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;
    // The drop-down, while it is open, is the last child.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override { return {}; }
    QVariant minimumValue() const override { return {}; }
    QVariant minimumStepSize() const override { return {}; }

protected:
    QString readText() const override;

private:
    bool isAmount_;
};

// The amount an amount edit shows ("1.234,50", "-12,5", ""), under the
// desktop's decimal separator; empty when it shows none.
QVariant shownAmount(const QString& text, char decimalSeparator);

class HyperlinkAccessible : public QAccessibleWidget {
public:
    explicit HyperlinkAccessible(HyperlinkField* field);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;
};

} // namespace accessibility
} // namespace platform::qt
