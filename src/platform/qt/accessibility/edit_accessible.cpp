/*
 * Gives screen readers three kinds of field: a single-line edit as text and editable text, a date
 * or amount edit that adds a drop-down action and, for amounts, a numeric value, and a web address
 * field as a link. Every read goes through readText, which the drop-down edit overrides so that a
 * stored amount is read in full. Every write goes through replaceText, which selects, deletes and
 * inserts through the QLineEdit itself. The drop-down edit shows its open popup as an extra last
 * child, and an amount edit sends a value-change event each time the edit signals stored.
 */
#include "platform/qt/accessibility/edit_accessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QToolButton>

#include "platform/qt/accessibility/accessible_texts.h"
#include "platform/qt/controls/calculator_edit.h"
#include "platform/qt/controls/hyperlink_field.h"
#include "platform/regional/regional_settings.h"

namespace platform::qt::accessibility {

// ---- Line edits ----------------------------------------------------------------

LineEditAccessible::LineEditAccessible(QLineEdit* edit, QAccessible::Role role) : QAccessibleWidget(edit, role) {}

// The constructor only takes a QLineEdit, so this cast holds for every instance and every
// subclass.
QLineEdit* LineEditAccessible::lineEdit() const { return static_cast<QLineEdit*>(widget()); }

QString LineEditAccessible::text(QAccessible::Text t) const
{
    // The Value is the text as read out, so a subclass's readText applies here too.
    if (t == QAccessible::Value) return readText();
    // The caption tied to the edit names it.
    return QAccessibleWidget::text(t);
}

void LineEditAccessible::setText(QAccessible::Text t, const QString& text)
{
    // Setting the Value replaces the whole text, from 0 to characterCount, through replaceText, so
    // it is refused on a read-only edit.
    if (t == QAccessible::Value) replaceText(0, characterCount(), text);
    else QAccessibleWidget::setText(t, text);
}

QAccessible::State LineEditAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    // editable and readOnly are always opposite, following the edit's read-only flag; text can be
    // selected either way.
    s.editable = !lineEdit()->isReadOnly();
    s.readOnly = lineEdit()->isReadOnly();
    s.selectableText = true;
    return s;
}

void* LineEditAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // One object serves both text interfaces; each cast picks the matching base of this object.
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

void LineEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // A line edit has at most one selection, index 0; any other index, or no selected text,
    // reports the empty range 0..0.
    if (selectionIndex != 0 || !lineEdit()->hasSelectedText()) return;
    *startOffset = lineEdit()->selectionStart();
    *endOffset = lineEdit()->selectionEnd();
}

int LineEditAccessible::selectionCount() const { return lineEdit()->hasSelectedText() ? 1 : 0; }

// A new selection replaces the one there is, since the edit holds only one.
void LineEditAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void LineEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0) lineEdit()->deselect();
}

void LineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // QLineEdit takes a start and a length: the range 2..5 becomes setSelection(2, 3).
    if (selectionIndex == 0) lineEdit()->setSelection(startOffset, endOffset - startOffset);
}

int LineEditAccessible::cursorPosition() const { return lineEdit()->cursorPosition(); }

void LineEditAccessible::setCursorPosition(int position) { lineEdit()->setCursorPosition(position); }

QString LineEditAccessible::text(int startOffset, int endOffset) const
{
    if (startOffset > endOffset) return {};
    // Offsets index readText, so for an amount read whole they can differ from what the edit
    // shows; mid clips an end past the text: 3..99 on "12,50" gives "50".
    return readText().mid(startOffset, endOffset - startOffset);
}

// Counted on readText, not on the shown text, so it agrees with text() and with the Value.
int LineEditAccessible::characterCount() const { return static_cast<int>(readText().size()); }

QString LineEditAccessible::readText() const { return lineEdit()->displayText(); }

QRect LineEditAccessible::characterRect(int offset) const
{
    QLineEdit* edit = lineEdit();
    const QString shown = edit->displayText();
    // Unlike text(), offsets here index the shown text, since they are measured on screen; an
    // offset out of range gives an empty rect.
    if (offset < 0 || offset >= shown.size()) return {};
    // Measured from where the cursor stands, which follows the alignment and
    // the scrolling of the text; the cursor and selection are left alone.
    const int cursor = edit->cursorPosition();
    // The cursor rectangle is in the edit's own coordinates, its left edge at the cursor.
    const QRect at = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QFontMetrics metrics(edit->font());
    // Example: with the cursor at 2 and offset 5, x is the cursor's left plus the width of
    // characters 2..4; for offset 0 the width of characters 0..1 is taken off instead.
    const int x = offset >= cursor ? at.left() + metrics.horizontalAdvance(shown.mid(cursor, offset - cursor))
                                   : at.left() - metrics.horizontalAdvance(shown.mid(offset, cursor - offset));
    // The width is the advance of that one character and the height that of the cursor; the corner
    // is mapped to screen coordinates.
    return QRect(edit->mapToGlobal(QPoint(x, at.top())), QSize(metrics.horizontalAdvance(shown.at(offset)), at.height()));
}

int LineEditAccessible::offsetAtPoint(const QPoint& point) const
{
    // The point comes in screen coordinates and is mapped into the edit before the edit is asked
    // for the cursor position there.
    return lineEdit()->cursorPositionAt(lineEdit()->mapFromGlobal(point));
}

// Moving the cursor brings that position into view; endIndex is not used.
void LineEditAccessible::scrollToSubstring(int startIndex, int) { lineEdit()->setCursorPosition(startIndex); }

// No attributes anywhere: one run over the whole text. An empty run makes a
// screen reader that splits a line by runs drop the line's last character.
QString LineEditAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

// Changes go through the edit's own editing, so that they count as typed
// and are written to the record as typing is.
void LineEditAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

// An insert is a replacement of the empty range at the offset.
void LineEditAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void LineEditAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    QLineEdit* edit = lineEdit();
    // Nothing changes on a read-only edit, whatever was asked.
    if (edit->isReadOnly()) return;
    // A non-empty range is selected first, so insert overwrites the selection; with no new text,
    // del removes it. Example: replacing 0..3 of "abcde" with "X" selects "abc", and the insert
    // gives "Xde".
    if (endOffset > startOffset) {
        edit->setSelection(startOffset, endOffset - startOffset);
        if (text.isEmpty()) edit->del();
    } else {
        // An empty or reversed range only places the cursor at startOffset; nothing is removed.
        edit->setCursorPosition(startOffset);
    }
    if (!text.isEmpty()) edit->insert(text);
}

// ---- Date and amount edits -------------------------------------------------------------

DropDownEditAccessible::DropDownEditAccessible(QLineEdit* edit, bool isAmount)
    : LineEditAccessible(edit, QAccessible::EditableText), isAmount_(isAmount)
{
    // The arrow button beside the text says what it opens.
    if (auto* button = edit->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
        button && button->accessibleName().isEmpty())
        button->setAccessibleName(accessibility::text(isAmount ? Text::OpenCalculator : Text::OpenCalendar));
    // The amount is told once it is stored, not at each key, which would
    // cut into the echo of the typing.
    if (isAmount_) {
        // When isAmount is set, the edit is a DbCalcEdit. The edit itself is the context of the
        // connection, so the lambda goes when the edit does.
        auto* amount = static_cast<DbCalcEdit*>(edit);
        QObject::connect(amount, &DbLineEdit::stored, amount, [amount] {
            // Nothing is built while no assistive client is active.
            if (!QAccessible::isActive()) return;
            // The interface is looked up at each store rather than captured.
            QAccessibleInterface* self = QAccessible::queryAccessibleInterface(amount);
            if (!self || !self->valueInterface()) return;
            // The value sent is currentValue: the amount parsed from the text as read, or an empty
            // QVariant when the text holds none.
            QAccessibleValueChangeEvent event(amount, self->valueInterface()->currentValue());
            QAccessible::updateAccessibility(&event);
        });
    }
}

QAccessible::State DropDownEditAccessible::state() const
{
    QAccessible::State s = LineEditAccessible::state();
    s.hasPopup = true;
    return s;
}

void* DropDownEditAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // Only an amount edit gives a value; a date edit answers null here instead of falling through
    // to the base.
    if (t == QAccessible::ValueInterface) return isAmount_ ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
    return LineEditAccessible::interface_cast(t);
}

QStringList DropDownEditAccessible::actionNames() const
{
    QStringList names = LineEditAccessible::actionNames();
    // The show-menu action comes first, and is offered only while the edit can be changed.
    if (!lineEdit()->isReadOnly()) names.prepend(showMenuAction());
    return names;
}

void DropDownEditAccessible::doAction(const QString& actionName)
{
    // Any other action goes to the base.
    if (actionName != showMenuAction()) {
        LineEditAccessible::doAction(actionName);
        return;
    }
    // The arrow button drops it down, as a click on it does.
    if (auto* button = lineEdit()->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) button->click();
}

QStringList DropDownEditAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (actionName == showMenuAction()) return {QStringLiteral("Alt+Down"), QStringLiteral("F4")};
    return LineEditAccessible::keyBindingsForAction(actionName);
}

namespace {
QWidget* openDropDown(QLineEdit* edit)
{
    QWidget* popup = static_cast<DbLineEdit*>(edit)->dropDown();
    // A hidden or missing popup counts as closed.
    return popup && popup->isVisible() ? popup : nullptr;
}
} // namespace

int DropDownEditAccessible::childCount() const
{
    // The popup adds one child only while it is open, so childCount, child and indexOfChild agree
    // at any moment.
    return LineEditAccessible::childCount() + (openDropDown(lineEdit()) ? 1 : 0);
}

QAccessibleInterface* DropDownEditAccessible::child(int index) const
{
    QWidget* popup = openDropDown(lineEdit());
    // With a base count of 2, the open popup is child 2; every other index goes to the base.
    if (popup && index == LineEditAccessible::childCount()) return QAccessible::queryAccessibleInterface(popup);
    return LineEditAccessible::child(index);
}

int DropDownEditAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    QWidget* popup = openDropDown(lineEdit());
    // Matched by the widget behind the interface.
    if (popup && child && child->object() == popup) return LineEditAccessible::childCount();
    return LineEditAccessible::indexOfChild(child);
}

QString DropDownEditAccessible::readText() const
{
    // An amount too wide for the edit shows as overflow marks; it is read whole.
    auto* amount = isAmount_ ? static_cast<DbCalcEdit*>(lineEdit()) : nullptr;
    // Only while the amount is neither focused nor edited; otherwise the text as typed is read.
    if (amount && !amount->hasFocus() && !amount->isEdited())
        if (std::optional<Field> f = amount->field(); f && !f->isNull()) return formatGroupedAmount(f->asAmount());
    return LineEditAccessible::readText();
}

QVariant DropDownEditAccessible::currentValue() const
{
    // Parsed back from readText under the desktop's decimal separator.
    return shownAmount(readText(), currentRegional().decimalSeparator);
}

void DropDownEditAccessible::setCurrentValue(const QVariant& value)
{
    bool ok = false;
    const double amount = value.toDouble(&ok);
    // A value that is not a number is ignored.
    if (!ok) return;
    // Written with two decimals and the desktop's separator: 1234.5 with ',' becomes "1234,50".
    QString typed = QString::number(amount, 'f', 2);
    typed.replace(QLatin1Char('.'), QLatin1Char(currentRegional().decimalSeparator));
    // Goes through replaceText, so it is typed in and refused on a read-only edit.
    replaceText(0, characterCount(), typed);
}

QVariant shownAmount(const QString& text, char decimalSeparator)
{
    // The thousands separator is the other one of "." and ",".
    const QChar grouping = decimalSeparator == ',' ? QLatin1Char('.') : QLatin1Char(',');
    // Example with ',' as the decimal separator: " 1.234,50 " is trimmed and loses its dots, which
    // leaves "1234,50" to parse.
    QString plain = text.trimmed();
    plain.remove(grouping);
    // The desktop's settings are copied, and only the copy's decimal separator is changed for the
    // parse.
    RegionalSettings rs = currentRegional();
    rs.decimalSeparator = decimalSeparator;
    // Text that parseAmount rejects gives an empty QVariant.
    if (std::optional<double> amount = parseAmount(plain.toStdString(), rs)) return *amount;
    return {};
}

// ---- The web address ---------------------------------------------------------------------

HyperlinkAccessible::HyperlinkAccessible(HyperlinkField* field) : QAccessibleWidget(field, QAccessible::Link) {}

QString HyperlinkAccessible::text(QAccessible::Text t) const
{
    auto* field = static_cast<HyperlinkField*>(widget());
    // The Name falls back to the shown text when no accessible name is set; the Value is the
    // address that linkAddress derives from that text.
    if (t == QAccessible::Name && field->accessibleName().isEmpty()) return field->text();
    if (t == QAccessible::Value) return HyperlinkField::linkAddress(field->text());
    return QAccessibleWidget::text(t);
}

QAccessible::State HyperlinkAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.linked = true;
    // The link cannot be edited through its interface.
    s.readOnly = true;
    return s;
}

// Press comes first, before the widget's own actions.
QStringList HyperlinkAccessible::actionNames() const { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

void HyperlinkAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction()) static_cast<HyperlinkField*>(widget())->openLink();
    else QAccessibleWidget::doAction(actionName);
}

QStringList HyperlinkAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (actionName == pressAction()) return {QStringLiteral("Ctrl+Return")};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

} // namespace platform::qt::accessibility
