/*
 * Builds the accessible interfaces for the edits' drop-downs, the calendar's table of days and the
 * calculator's display, and announces their value changes. DropDownAccessible hangs the popup
 * under its edit and supplies a fallback name. The days and the display each answer the value
 * interface, and a QAccessibleValueChangeEvent carries that value whenever
 * calculatorDisplayChanged runs or the connection made by describeCalendar fires. The calendar's
 * parts are found by the object names the toolkit gives its internals.
 */
#include "platform/qt/accessibility/drop_down_accessible.h"

#include <QCalendarWidget>
#include <QDate>
#include <QLocale>
#include <QToolButton>
#include <limits>

#include "platform/qt/accessibility/accessible_texts.h"

namespace platform::qt::accessibility {

DropDownAccessible::DropDownAccessible(QWidget* popup, const QString& name)
    : QAccessibleWidget(popup, QAccessible::Grouping), name_(name)
{
}

QAccessibleInterface* DropDownAccessible::parent() const
{
    // A Qt::Popup keeps its parent widget, the edit, so the tree puts it below that edit; only a
    // parentless popup takes the default parent.
    if (QWidget* edit = widget()->parentWidget()) return QAccessible::queryAccessibleInterface(edit);
    return QAccessibleWidget::parent();
}

QString DropDownAccessible::text(QAccessible::Text t) const
{
    // An accessible name set on the popup itself wins; name_ fills in only when there is none.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return name_;
    return QAccessibleWidget::text(t);
}

CalendarDaysAccessible::CalendarDaysAccessible(QWidget* view, QCalendarWidget* calendar)
    // Not a label: a screen reader does not speak a label's new name.
    : QAccessibleWidget(view, QAccessible::Grouping), calendar_(calendar)
{
}

QString CalendarDaysAccessible::text(QAccessible::Text t) const
{
    // Read from selectedDate at each call, so the name always follows the calendar's current
    // choice with nothing cached.
    if (t == QAccessible::Name) return spokenDate(calendar_->selectedDate());
    if (t == QAccessible::Description) return accessibility::text(Text::Calendar);
    return QAccessibleWidget::text(t);
}

void* CalendarDaysAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // Without this branch valueInterface() is null, and the change events sent from
    // describeCalendar's connection are skipped.
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

// A Julian day number: the next day gives a value one higher, so every move changes the value.
QVariant CalendarDaysAccessible::currentValue() const { return static_cast<double>(calendar_->selectedDate().toJulianDay()); }

CalculatorDisplayAccessible::CalculatorDisplayAccessible(QWidget* display)
    : QAccessibleWidget(display, QAccessible::StatusBar)
{
}

void* CalculatorDisplayAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QVariant CalculatorDisplayAccessible::currentValue() const
{
    // "Errore" and "Fuori limite" are no number: NaN, unlike any number shown.
    QString shown = widget()->accessibleName();
    shown.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = shown.toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

void calculatorDisplayChanged(QWidget* display)
{
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(display);
    // Nothing is sent when the widget has no value interface, for instance when the factory gave
    // it another kind.
    if (!iface || !iface->valueInterface()) return;
    QAccessibleValueChangeEvent event(display, iface->valueInterface()->currentValue());
    QAccessible::updateAccessibility(&event);
}

QString spokenDate(const QDate& date)
{
    // A fixed Italian locale, whatever the system's: weekday, day without a leading zero, full
    // month name, four-digit year.
    return QLocale(QLocale::Italian, QLocale::Italy).toString(date, QStringLiteral("dddd d MMMM yyyy"));
}

QCalendarWidget* calendarOfDays(QWidget* widget)
{
    // The toolkit's own name for its view of days; the loop climbs past any widgets nested between
    // that view and the calendar.
    if (widget->objectName() != QLatin1String("qt_calendar_calendarview")) return nullptr;
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto* calendar = qobject_cast<QCalendarWidget*>(up)) return calendar;
    return nullptr;
}

void describeCalendar(QCalendarWidget* calendar)
{
    const std::pair<const char*, Text> buttons[] = {
        {"qt_calendar_prevmonth", Text::PreviousMonth},
        {"qt_calendar_nextmonth", Text::NextMonth},
    };
    // findChild searches the whole subtree, and a button it does not find is simply left unnamed.
    for (const auto& [name, words] : buttons)
        if (auto* b = calendar->findChild<QToolButton*>(QLatin1String(name))) b->setAccessibleName(text(words));
    // The month and year buttons show their value: what they are goes in the description.
    const std::pair<const char*, Text> pickers[] = {
        {"qt_calendar_monthbutton", Text::Month},
        {"qt_calendar_yearbutton", Text::Year},
    };
    for (const auto& [name, words] : pickers)
        if (auto* b = calendar->findChild<QToolButton*>(QLatin1String(name))) b->setAccessibleDescription(text(words));
    // A name already set on the calendar is kept.
    if (calendar->accessibleName().isEmpty()) calendar->setAccessibleName(text(Text::Calendar));
    QWidget* days = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
    if (!days) return;
    // Using days as the connection's context ends the connection when the view is destroyed; the
    // body repeats the steps of calculatorDisplayChanged.
    QObject::connect(calendar, &QCalendarWidget::selectionChanged, days, [days] {
        if (!QAccessible::isActive()) return;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(days);
        if (!iface || !iface->valueInterface()) return;
        QAccessibleValueChangeEvent event(days, iface->valueInterface()->currentValue());
        QAccessible::updateAccessibility(&event);
    });
}

} // namespace platform::qt::accessibility
