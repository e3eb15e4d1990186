/*
 * Binds a QLineEdit to one field of a data source's table and moves text both ways. reload() pulls
 * the field through fieldText() and sets read-only from the table state, and updateRecord() pushes
 * the typed text through storeText() back into the field. A process-wide list of bound edits, kept
 * in binding order, lets the static passes act on every edit of one source. edited_ decides
 * whether leaving the edit writes, and editing_ ignores focus lost to popups. A refused store
 * waits in refusal_ until showRefusal() shows it.
 */
#include "platform/qt/controls/db_line_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "platform/dataset/original_texts.h"
#include "platform/files/error.h"
#include "platform/qt/app/error_box.h"
#include "platform/qt/app/cp1252_text.h"

namespace platform::qt {

namespace {
// Every bound edit, in binding order, so a post can collect what was typed.
std::vector<DbLineEdit*>& boundEdits()
{
    // A function-local static, so the list exists before the first binding; the destructor
    // unbinds, which removes the edit from it.
    static std::vector<DbLineEdit*> edits;
    return edits;
}
// Width in pixels of the drop-down button, also kept free as the right text margin so the text
// never runs under the button.
constexpr int kDropButtonWidth = 17;
} // namespace

DbLineEdit::DbLineEdit(QWidget* parent) : QLineEdit(parent)
{
    // Only typing sets edited_: setText does not emit textEdited, so reload() never marks the edit
    // as typed.
    connect(this, &QLineEdit::textEdited, this, [this] { edited_ = true; });
    // Read-only until reload() finds a row in insert or edit state.
    setReadOnly(true);
}

DbLineEdit::~DbLineEdit() { setDataBinding(nullptr, {}); }

void DbLineEdit::setDataBinding(DataSource* source, std::string_view fieldName)
{
    auto& edits = boundEdits();
    if (source_) {
        source_->removeObserver(this);
        edits.erase(std::remove(edits.begin(), edits.end(), this), edits.end());
    }
    source_ = source;
    fieldName_ = fieldName;
    if (source_) {
        source_->addObserver(this);
        edits.push_back(this);
    }
    // findField runs first so reload reads the new index; with no source the index is -1 and
    // reload clears the text.
    findField();
    reload();
}

void DbLineEdit::findField()
{
    MemTable* t = table();
    fieldIndex_ = t ? t->findFieldIndex(fieldName_) : -1;
    if (fieldIndex_ >= 0) {
        const FieldDef& def = t->fieldDef(fieldIndex_);
        // Only a text field with a positive width caps the length, e.g. a width-30 field takes at
        // most 30 characters.
        if (def.type == FieldType::Text && def.width > 0) setMaxLength(def.width);
    }
}

std::optional<Field> DbLineEdit::field() const
{
    MemTable* t = table();
    // No field for a closed table, nor in browse state without a current row; other states give a
    // Field even then.
    if (!t || fieldIndex_ < 0 || !t->isOpen()) return std::nullopt;
    const TableState s = t->state();
    if (s == TableState::Browse && t->currentRow() == kNoRow) return std::nullopt;
    return Field(*t, fieldIndex_);
}

bool DbLineEdit::rowWritable() const
{
    MemTable* t = table();
    // Only insert and edit state are writable; reload() turns this into the read-only flag.
    return t && fieldIndex_ >= 0 && (t->state() == TableState::Insert || t->state() == TableState::Edit);
}

QString DbLineEdit::fieldText(const Field& field, bool) const
{
    // A text the table holds only approximately shows whole, as long as the
    // row still holds that approximation (not yet retyped).
    if (const MemTable* t = table(); t && t->state() != TableState::Insert && t->currentRow() != kNoRow) {
        const RowId row = t->currentRow();
        const std::string* whole = originalText(*t, row, fieldIndex_);
        // The original text is used only while the field's string still equals the table's text
        // for that row; otherwise the display text is converted from CP1252.
        if (whole && !field.isNull() && field.asString() == t->textValue(row, fieldIndex_))
            return QString::fromStdString(*whole);
    }
    return fromCp1252(field.displayText());
}

void DbLineEdit::storeText(Field& field, const QString& text)
{
    field.setAsString(toCp1252(text));
}

void DbLineEdit::reload()
{
    std::optional<Field> f = field();
    const QString shown = f ? fieldText(*f, editing_) : QString();
    // Setting only on a difference leaves the cursor and selection alone when the text is already
    // right.
    if (text() != shown) setText(shown);
    edited_ = false;
    setReadOnly(!rowWritable());
}

void DbLineEdit::updateRecord()
{
    // Nothing typed means nothing written, so a post never overwrites fields the user did not
    // touch.
    if (!edited_) return;
    std::optional<Field> f = field();
    if (!f) return;
    // The write notifies the table's views, this edit among them, which
    // then shows the stored text.
    storeText(*f, text());
    // Cleared only after storeText succeeded; on a throw it stays set, so the typing is kept.
    edited_ = false;
    reload();
    emit stored();
}

void DbLineEdit::updateRecord(DataSource& source)
{
    // Copy: a write may make a view rebind.
    const std::vector<DbLineEdit*> edits = boundEdits();
    for (DbLineEdit* e : edits)
        if (e->source_ == &source) e->updateRecord();
}

void DbLineEdit::tableChanged(const Change& change)
{
    // A pending change to another field leaves this edit alone; a field of -1 reaches every edit.
    if (change.kind == ChangeKind::PendingChanged && change.field != fieldIndex_ && change.field != -1) return;
    if (change.kind == ChangeKind::Reset) findField();  // the source may follow another table now
    reload();
}

void DbLineEdit::focusInEvent(QFocusEvent* event)
{
    // Only the first focus-in after a real focus-out switches to the editing form; a return from a
    // popup keeps editing_ set and skips the reload.
    if (!editing_) {
        editing_ = true;
        if (!edited_) reload();  // the edit text may differ from the display text
    }
    QLineEdit::focusInEvent(event);
}

void DbLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A drop-down or another window taking the focus is not leaving the edit.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
    editing_ = false;
    // Nothing typed, or the row cannot be written: show the field again, dropping any text.
    if (!edited_ || !rowWritable()) {
        reload();
        return;
    }
    try {
        updateRecord();
    } catch (const Error& e) {
        // Back into the edit with the typing kept, once the focus change is
        // over; not when the focus went to a button that deals with it
        // itself, nor once the window is closed.
        refusal_ = e.what();
        // A zero timer runs the checks once Qt has finished moving the focus, so they see where it
        // went.
        QTimer::singleShot(0, this, [this] {
            if (!isVisible()) return;
            const QWidget* to = QApplication::focusWidget();
            if (to && to->property("handlesTyping").toBool()) return;
            showRefusal();
        });
    }
}

void DbLineEdit::showRefusal()
{
    if (refusal_.empty()) return;
    // Moved out and cleared before the box opens, so refusing() is already false while the box is
    // up.
    const std::string message = std::move(refusal_);
    refusal_.clear();
    setFocus(Qt::OtherFocusReason);
    selectAll();
    showErrorBox(message);
    // The box handed the focus back without a reason that selects: select again.
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void DbLineEdit::discardTyping()
{
    refusal_.clear();
    edited_ = false;
    reload();
}

bool DbLineEdit::storeTyping(DataSource& source)
{
    const std::vector<DbLineEdit*> edits = boundEdits();
    for (DbLineEdit* e : edits) {
        if (e->source_ != &source) continue;
        // An edit still holding a refusal from leaving the focus is not retried: its message is
        // shown and the pass stops.
        if (e->refusing()) {
            e->showRefusal();
            return false;
        }
        try {
            e->updateRecord();
        } catch (const Error& error) {
            // Shown at once rather than deferred, because the caller waits for the answer.
            e->refusal_ = error.what();
            e->showRefusal();
            return false;
        }
    }
    return true;
}

void DbLineEdit::discardTyping(DataSource& source)
{
    const std::vector<DbLineEdit*> edits = boundEdits();
    for (DbLineEdit* e : edits)
        if (e->source_ == &source) e->discardTyping();
}

void DbLineEdit::keyPressEvent(QKeyEvent* event)
{
    const bool altDown = (event->modifiers() & Qt::AltModifier) && event->key() == Qt::Key_Down;
    // Alt+Down or F4 opens the drop-down only when there is one and the edit is writable.
    if (popup_ && !isReadOnly() && (altDown || event->key() == Qt::Key_F4)) {
        showDropDown();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DbLineEdit::setDropDown(QWidget* popup)
{
    popup_ = popup;
    // showDropDown gives it the focus with PopupFocusReason, which focusOutEvent does not count as
    // leaving the edit.
    popup_->setWindowFlags(Qt::Popup);
    dropButton_ = new QToolButton(this);
    dropButton_->setArrowType(Qt::DownArrow);
    // No focus, so a click on the button leaves the edit focused and causes no store.
    dropButton_->setFocusPolicy(Qt::NoFocus);
    dropButton_->setCursor(Qt::ArrowCursor);
    dropButton_->setAutoRaise(false);
    connect(dropButton_, &QToolButton::clicked, this, [this] {
        // The edit takes the focus first, so editing_ is set and the editing form is shown before
        // the popup reads the text.
        if (!hasFocus()) setFocus(Qt::MouseFocusReason);
        if (!isReadOnly()) showDropDown();
    });
    setTextMargins(0, 0, kDropButtonWidth, 0);
}

void DbLineEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    if (dropButton_) {
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        // E.g. a 100x24 edit with a 1 px frame puts the 17 px button at x 82, y 1, 22 px high.
        dropButton_->setGeometry(width() - frame - kDropButtonWidth, frame, kDropButtonWidth,
                                 height() - 2 * frame);
    }
}

void DbLineEdit::showDropDown()
{
    // The subclass sets the popup's start value first; adjustSize then gives the size the
    // placement uses.
    aboutToDropDown();
    popup_->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        // Opens above the edit when it would pass the bottom of the screen's free area.
        if (at.y() + popup_->height() > room.bottom()) at.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
        // The max keeps the upper bound at least room.left() when the popup is wider than the
        // screen, as std::clamp needs.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popup_->width())));
    }
    popup_->move(at);
    popup_->show();
    popup_->setFocus(Qt::PopupFocusReason);
}

void DbLineEdit::closeDropDown()
{
    if (popup_ && popup_->isVisible()) popup_->hide();
    // Focus returns with PopupFocusReason, so editing_ is still set and focusInEvent does not
    // reload over the typing.
    setFocus(Qt::PopupFocusReason);
}

} // namespace platform::qt
