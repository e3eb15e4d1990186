#pragma once
// A single-line edit bound through a data source to one field of the table's
// current row (the pending row while inserting or editing). It shows the
// field's text, follows every change of the row, and writes what the user
// typed back into the field when the focus leaves it and, at the latest, when
// the record is updated before a post (updateRecord). A value the field
// cannot take is shown in the error box and the focus goes back to the edit
// with the typing kept. Outside insert and edit
// state it is read-only. Subclasses choose the text forms and may add a
// drop-down (calendar, calculator) shown below the edit.
#include <QLineEdit>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dataset/data_source.h"

class QToolButton;

namespace platform::qt {

class DbLineEdit : public QLineEdit, public TableObserver {
    Q_OBJECT
public:
    explicit DbLineEdit(QWidget* parent = nullptr);
    ~DbLineEdit() override;

    // Binds to `fieldName` (any case) of the source's table; nullptr unbinds.
    void setDataBinding(DataSource* source, std::string_view fieldName);
    DataSource* dataSource() const { return source_; }
    MemTable* table() const { return source_ ? source_->dataSet() : nullptr; }
    int fieldIndex() const { return fieldIndex_; }  // -1 when unbound
    // The bound field of the current row, when the table is open and has one.
    std::optional<Field> field() const;

    // True when the shown text was typed (or chosen) and not yet written.
    bool isEdited() const { return edited_; }
    // Writes the typed text into the field; throws platform::Error when the
    // field cannot take it (the typing is kept). Does nothing when not edited.
    void updateRecord();
    // Writes every edited control bound to `source`, in the order they were
    // bound: what a post must see. Throws on the first that fails.
    static void updateRecord(DataSource& source);
    // Shows the field's value again, dropping any typing.
    void reload();

    // A text the field refused when the focus left the edit: its message is
    // shown once, with the focus back in the edit and the text selected,
    // unless the focus went to a control whose "handlesTyping" property is
    // set (a button that stores or drops the typing itself): then it waits
    // for that button's storeTyping() or discardTyping().
    bool refusing() const { return !refusal_.empty(); }
    void showRefusal();
    // Drops the typing and any refusal waiting to be shown.
    void discardTyping();
    // Stores what is typed in every control bound to `source`, in binding
    // order; the first that refuses shows its message with the focus back
    // in it, and the answer is false.
    static bool storeTyping(DataSource& source);
    static void discardTyping(DataSource& source);

    void tableChanged(const Change& change) override;

    // The drop-down (calendar, calculator), or nullptr.
    QWidget* dropDown() const { return popup_; }

signals:
    // What the user typed or chose went into the field (not each key).
    void stored();

protected:
    // The text shown for `field`; `editing` while the edit has the focus.
    virtual QString fieldText(const Field& field, bool editing) const;
    // Stores the typed text into the field (throws platform::Error).
    virtual void storeText(Field& field, const QString& text);

    // Adds the drop-down button and makes `popup` (a Qt::Popup window) drop
    // down below the edit on the button, Alt+Down or F4.
    void setDropDown(QWidget* popup);
    virtual void aboutToDropDown() {}
    void closeDropDown();
    // Stores `value` straight into the field (a drop-down's result).
    template <typename Fn>
    void storeChoice(Fn&& write)
    {
        std::optional<Field> f = field();
        if (!f || isReadOnly()) return;
        write(*f);
        edited_ = false;
        reload();
        emit stored();
    }

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showDropDown();
    void findField();
    bool rowWritable() const;

    DataSource* source_ = nullptr;
    std::string fieldName_;
    int fieldIndex_ = -1;
    bool edited_ = false;
    bool editing_ = false;  // has the focus for typing (not lost to a popup or another window)
    std::string refusal_;   // message of a refused text not yet shown
    QWidget* popup_ = nullptr;
    QToolButton* dropButton_ = nullptr;
};

} // namespace platform::qt
