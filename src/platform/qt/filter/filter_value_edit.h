#pragma once
// The value editor of a filter condition, by the column's cell kind: a date
// edit that drops down a calendar with "Today" and "Clear", a calculator
// edit that drops down a calculator, or a plain text edit. An empty date or
// amount editor is a missing value. On a text column the empty text is a
// value of its own: the editor holds it once it is set or the user clears
// the editor (Backspace or Delete in an empty editor gives it too); until
// then it holds no value and shows "<vuoto>".
#include <QWidget>
#include <optional>

#include "platform/grid/filter_tree.h"

class QCalendarWidget;
class QFrame;
class QLineEdit;
class QToolButton;

namespace platform::qt {

class Calculator;

// What to tell the user of a text that parseValue refused for `type`: the
// range of amounts for a number out of it, else "Valore non valido".
QString invalidValueMessage(const QString& text, FieldType type);

class FilterValueEdit : public QWidget {
    Q_OBJECT
public:
    explicit FilterValueEdit(QWidget* parent = nullptr);

    void setColumn(const grid::FilterColumn& column);
    void setValue(const grid::FilterValue& value);
    // What is typed; nullopt while no value is given (see above).
    void setEntry(const std::optional<QString>& entry);
    std::optional<QString> entry() const;
    QString text() const;
    // The typed value in the column's type; nullopt when it does not convert.
    std::optional<grid::FilterValue> value() const;
    // What to tell the user when value() gives nullopt.
    QString invalidMessage() const;

    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* dropButton() const { return button_; }
    QCalendarWidget* calendar() const { return calendar_; }
    QFrame* popup() const { return popup_; }
    void showPopup();

signals:
    void edited();
    // After every change of entry(), typed or set.
    void entryChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPopup();
    void setGiven(bool given);
    bool textColumn() const { return column_.type == FieldType::Text; }

    bool given_ = false;
    grid::FilterColumn column_;
    QLineEdit* edit_;
    QToolButton* button_;
    QFrame* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    Calculator* calculator_ = nullptr;
};

} // namespace platform::qt
