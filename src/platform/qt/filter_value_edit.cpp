/*
 * Builds the value editor of a filter condition: a line edit beside a drop button, shown only when
 * setColumn has built a popup frame with a calendar for date columns or a calculator for other
 * non-text kinds. Picks from the popup are written into the line edit in the column's text form
 * and reported through edited, as typing is. value() converts the current text by the column's
 * field type, and invalidMessage tells the user why it did not.
 */
#include "platform/qt/filter_value_edit.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/calculator.h"
#include "platform/qt/cp1252_text.h"
#include "platform/qt/filter_ui_text.h"
#include "platform/regional/amount_range.h"

namespace platform::qt {

using namespace platform::grid;

namespace {

QDate toQDate(Date date)
{
    int y = 0, m = 0, d = 0;
    splitDate(date, y, m, d);
    return QDate(y, m, d);
}

} // namespace

// A text that parseAmount reads as an amount, yet was refused, is taken to be out of range and
// gets the range message; other refusals get the generic text.
QString invalidValueMessage(const QString& text, FieldType type)
{
    if (type == FieldType::Amount && parseAmount(toCp1252(text))) return QString::fromStdString(amountRangeMessage());
    return filterUiText("Invalid value");
}

// Only user typing raises edited here, since textEdited does not fire for text set by code through
// setText or setValue.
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
    connect(edit_, &QLineEdit::textEdited, this, &FilterValueEdit::edited);
    connect(button_, &QToolButton::clicked, this, &FilterValueEdit::showPopup);
}

// The popup is rebuilt only when the cell kind changes or none exists yet; for a text column
// buildPopup leaves popup_ null, so the drop button stays hidden.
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
}

// Only the pointer of the picker actually built is set, which is how showPopup tells a calendar
// popup from a calculator popup.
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
        // in the column's text form and reports a user edit.
        auto pick = [this](QDate d) {
            popup_->hide();
            setValue(dateValue(makeDate(d.year(), d.month(), d.day())));
            emit edited();
        };
        connect(calendar_, &QCalendarWidget::clicked, this, pick);
        connect(calendar_, &QCalendarWidget::activated, this, pick);
        connect(todayButton, &QPushButton::clicked, this, [this, pick] { pick(toQDate(today())); });
        // clear() raises no textEdited, so the edit is reported here by hand.
        connect(clearButton, &QPushButton::clicked, this, [this] {
            popup_->hide();
            edit_->clear();
            emit edited();
        });
    } else {
        calculator_ = new Calculator(popup_);
        layout->addWidget(calculator_);
        // The calculator's result is written as an amount in the column's text form.
        connect(calculator_, &Calculator::accepted, this, [this](double v) {
            popup_->hide();
            setValue(amountValue(v));
            emit edited();
        });
        connect(calculator_, &Calculator::rejected, popup_, &QWidget::hide);
    }
}

// The picker starts from the current value when it converts and is not null, else from today or
// zero. The popup opens below the editor, or above when it would pass the screen's bottom; x is
// clamped so a 300-wide popup at x 1800 on a 0..1919 screen moves to 1619.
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
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - popup_->width())));
    }
    popup_->move(at);
    popup_->show();
    if (calendar_) calendar_->setFocus();
    else if (calculator_) calculator_->setFocus();
}

// Writing the text raises no textEdited, so callers that mean a user edit emit edited themselves,
// as the popup handlers do.
void FilterValueEdit::setValue(const FilterValue& value)
{
    edit_->setText(fromCp1252(valueText(value, column_.type)));
}

void FilterValueEdit::setText(const QString& text) { edit_->setText(text); }

QString FilterValueEdit::text() const { return edit_->text(); }

// parseValue yields nullopt when the text does not convert to the column's type.
std::optional<FilterValue> FilterValueEdit::value() const
{
    return parseValue(toCp1252(edit_->text()), column_.type);
}

QString FilterValueEdit::invalidMessage() const { return invalidValueMessage(edit_->text(), column_.type); }

} // namespace platform::qt
