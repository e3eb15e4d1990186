/*
 * Builds the value editor of a filter condition: a line edit beside a drop button that opens a
 * popup frame holding a calendar for date columns or a calculator for other non-text kinds,
 * rebuilt by setColumn when the cell kind changes or none exists yet. The given_ flag separates a
 * text column's empty value from no value at all, and setGiven keeps the placeholder in step with
 * it. Picks from the popup go through setValue and setEntry, which update the line edit and raise
 * entryChanged, then edited. value() converts the text by the column's field type, and
 * invalidMessage explains a refusal.
 */
#include "platform/qt/filter/filter_value_edit.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/accessibility/accessible_texts.h"
#include "platform/qt/accessibility/drop_down_accessible.h"
#include "platform/qt/controls/calculator.h"
#include "platform/qt/app/cp1252_text.h"
#include "platform/qt/filter/filter_ui_text.h"
#include "platform/regional/amount_range.h"

namespace platform::qt {

using namespace platform::grid;

namespace {

// Splits the stored date into year, month and day so the Qt calendar can select it.
QDate toQDate(Date date)
{
    int y = 0, m = 0, d = 0;
    splitDate(date, y, m, d);
    return QDate(y, m, d);
}

} // namespace

// A text that parseAmount still reads as an amount, yet was refused, is taken to lie outside the
// allowed range, so the user gets the range message; every other refusal gets the generic text.
QString invalidValueMessage(const QString& text, FieldType type)
{
    if (type == FieldType::Amount && parseAmount(toCp1252(text))) return QString::fromStdString(amountRangeMessage());
    return filterUiText("Invalid value");
}

// The drop button stays hidden and never takes focus until setColumn builds a popup; focus goes to
// the line edit, whose key presses pass through eventFilter first.
FilterValueEdit::FilterValueEdit(QWidget* parent) : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->hide();
    setFocusProxy(edit_);
    edit_->setPlaceholderText(filterUiText("<empty>"));
    edit_->installEventFilter(this);
    // Typing gives a value, also one typed away to the empty text.
    connect(edit_, &QLineEdit::textEdited, this, [this] {
        setGiven(true);
        emit edited();
    });
    // Any non-empty text, typed or set by code, also marks a value as given, and entryChanged
    // follows every text change so listeners can read entry() afresh.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!t.isEmpty()) setGiven(true);
        emit entryChanged();
    });
    connect(button_, &QToolButton::clicked, this, &FilterValueEdit::showPopup);
}

// On a date or amount column the placeholder always stays, since there an empty editor is a
// missing value whatever given_ holds.
void FilterValueEdit::setGiven(bool given)
{
    given_ = given;
    // The empty text shows as an empty editor; "<vuoto>" only while nothing is given.
    edit_->setPlaceholderText(given_ && textColumn() ? QString() : filterUiText("<empty>"));
}

// On a text column with nothing given and an empty editor, Backspace or Delete change no text, so
// no textEdited would arrive; the key is turned into choosing the empty text and swallowed. Once
// given_ is set, these keys pass through as usual.
bool FilterValueEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress && textColumn() && !given_ && edit_->text().isEmpty()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            setGiven(true);
            emit entryChanged();
            emit edited();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A new column of the same cell kind keeps the existing popup; a text kind builds none, so the
// drop button hides. setGiven is re-run because the placeholder depends on the new column's type.
void FilterValueEdit::setColumn(const FilterColumn& column)
{
    const bool kindChanged = column.kind != column_.kind;
    column_ = column;
    if (kindChanged || !popup_) {
        delete popup_;
        popup_ = nullptr;
        calendar_ = nullptr;
        calculator_ = nullptr;
        buildPopup();
    }
    button_->setVisible(popup_ != nullptr);
    button_->setAccessibleName(accessibility::text(column_.kind == CellKind::Date ? accessibility::Text::OpenCalendar
                                                                                  : accessibility::Text::OpenCalculator));
    setGiven(given_);
}

// A text kind returns with popup_ still null. The frame is a Qt::Popup child of this editor, so it
// closes on a click outside it and goes away with the editor or when setColumn replaces it.
void FilterValueEdit::buildPopup()
{
    if (column_.kind == CellKind::Text) return;
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(2, 2, 2, 2);
    if (column_.kind == CellKind::Date) {
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setGridVisible(true);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar_->setFirstDayOfWeek(Qt::Monday);
        accessibility::describeCalendar(calendar_);
        layout->addWidget(calendar_);
        auto* buttons = new QHBoxLayout;
        // The picker's own words: the text table has no entry for them.
        auto* todayButton = new QPushButton(filterUiText("Today"), popup_);
        auto* clearButton = new QPushButton(filterUiText("Clear"), popup_);
        todayButton->setObjectName("today");
        clearButton->setObjectName("clear");
        buttons->addWidget(todayButton);
        buttons->addStretch();
        buttons->addWidget(clearButton);
        layout->addLayout(buttons);
        // Shared by mouse click, keyboard activation and Today: hides the popup, writes the date
        // in the column's text form through setValue, then reports it as a user edit.
        auto pick = [this](QDate d) {
            popup_->hide();
            setValue(dateValue(makeDate(d.year(), d.month(), d.day())));
            emit edited();
        };
        connect(calendar_, &QCalendarWidget::clicked, this, pick);
        connect(calendar_, &QCalendarWidget::activated, this, pick);
        connect(todayButton, &QPushButton::clicked, this, [pick] { pick(toQDate(today())); });
        // setEntry(nullopt) clears both the text and given_, so the field holds no value rather
        // than the empty text.
        connect(clearButton, &QPushButton::clicked, this, [this] {
            popup_->hide();
            setEntry(std::nullopt);
            emit edited();
        });
    } else {
        calculator_ = new Calculator(popup_);
        // The calculator is a drop-down window of its own elsewhere; here it sits inside this one.
        calculator_->setWindowFlags(Qt::Widget);
        layout->addWidget(calculator_);
        // The calculator's result becomes an amount value, shown in the column's text form.
        connect(calculator_, &Calculator::accepted, this, [this](double v) {
            popup_->hide();
            setValue(amountValue(v));
            emit edited();
        });
        connect(calculator_, &Calculator::rejected, popup_, &QWidget::hide);
    }
}

// The picker starts from the current value when it converts and is not null, else from today for
// the calendar or zero for the calculator. The popup opens below the editor, or above it when its
// bottom would pass the screen's available area.
void FilterValueEdit::showPopup()
{
    if (!popup_) return;
    const std::optional<FilterValue> v = value();
    if (calendar_) {
        const QDate shown = v && !v->null ? toQDate(static_cast<Date>(v->number)) : toQDate(today());
        calendar_->setSelectedDate(shown);
    } else if (calculator_) {
        calculator_->start(v && !v->null ? v->number : 0.0, currentRegional().decimalSeparator);
    }
    popup_->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        if (at.y() + popup_->height() > avail.bottom()) at.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
        // Keeps the right edge on screen without passing the left edge: available area 0..1919 and
        // popup width 300 move an x of 1800 to 1619.
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - popup_->width())));
    }
    popup_->move(at);
    popup_->show();
    if (calendar_) calendar_->setFocus();
    else if (calculator_) calculator_->setFocus();
}

// A null value leaves nothing given; any other value becomes the column's text form with given_
// set.
void FilterValueEdit::setValue(const FilterValue& value)
{
    setEntry(value.null ? std::nullopt : std::optional<QString>(fromCp1252(valueText(value, column_.type))));
}

// given_ is set before the text so the textChanged handler and the placeholder see the new state.
// When the text already matches, setText is not called and entryChanged is raised here, so every
// setEntry still reports a change.
void FilterValueEdit::setEntry(const std::optional<QString>& entry)
{
    setGiven(entry.has_value());
    if (edit_->text() != entry.value_or(QString())) edit_->setText(entry.value_or(QString()));
    else emit entryChanged();
}

// Empty text counts as an entry only once given_ is set, for example after Backspace in an empty
// text-column editor.
std::optional<QString> FilterValueEdit::entry() const
{
    if (!given_ && edit_->text().isEmpty()) return std::nullopt;
    return edit_->text();
}

QString FilterValueEdit::text() const { return edit_->text(); }

// On a text column no conversion can fail: no entry gives a default-constructed FilterValue, any
// entry gives a text value, even an empty one. Other types go through parseValue, which yields
// nullopt on refusal.
std::optional<FilterValue> FilterValueEdit::value() const
{
    if (textColumn()) return entry() ? textValue(toCp1252(*entry())) : FilterValue{};
    return parseValue(toCp1252(edit_->text()), column_.type);
}

QString FilterValueEdit::invalidMessage() const { return invalidValueMessage(edit_->text(), column_.type); }

} // namespace platform::qt
