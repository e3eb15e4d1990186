#include "platform/qt/controls/date_edit.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <functional>

#include "platform/qt/accessibility/drop_down_accessible.h"
#include "platform/regional/regional_settings.h"

namespace platform::qt {

namespace {
QDate toQDate(Date date)
{
    int y = 0, m = 0, d = 0;
    splitDate(date, y, m, d);
    return QDate(y, m, d);
}

// The calendar closes on Esc without choosing.
class DropDownCalendar : public QCalendarWidget {
public:
    using QCalendarWidget::QCalendarWidget;
    std::function<void()> onEscape;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && onEscape) {
            onEscape();
            return;
        }
        QCalendarWidget::keyPressEvent(event);
    }
};
} // namespace

DbDateEdit::DbDateEdit(QWidget* parent) : DbLineEdit(parent)
{
    // Digits, blanks and separators only; whether it is a date the field decides.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ./-]*")), this));
    // A window of its own, though a child of the edit, where a screen reader looks for it.
    auto* calendar = new DropDownCalendar(this);
    calendar_ = calendar;
    calendar_->setGridVisible(true);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar->onEscape = [this] { closeDropDown(); };
    const auto pick = [this](QDate picked) {
        if (!calendar_->isVisible()) return;  // a double click reports twice
        closeDropDown();
        storeChoice([&](Field& f) { f.setAsDate(makeDate(picked.year(), picked.month(), picked.day())); });
    };
    connect(calendar_, &QCalendarWidget::clicked, this, pick);
    connect(calendar_, &QCalendarWidget::activated, this, pick);
    setDropDown(calendar_);
    // Once it is the drop-down: what is said of it may be kept from now on.
    accessibility::describeCalendar(calendar_);
}

DbDateEdit::~DbDateEdit() { delete calendar_; }

void DbDateEdit::aboutToDropDown()
{
    // Opens on the date typed so far, else on the field's, else on today.
    QDate shown;
    if (std::optional<Date> typed = parseDate(text().toStdString())) shown = toQDate(*typed);
    else if (std::optional<Field> f = field(); f && !f->isNull()) shown = toQDate(f->asDate());
    if (!shown.isValid()) shown = toQDate(today());
    calendar_->setSelectedDate(shown);
}

} // namespace platform::qt
