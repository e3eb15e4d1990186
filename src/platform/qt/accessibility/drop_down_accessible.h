#pragma once
// The drop-downs of the date and amount edits as a screen reader sees them:
// the calculator and the calendar are windows of their own on screen, but
// in the tree they hang below the edit that dropped them down, named. The
// calendar's days read as the one date chosen ("domenica 13 dicembre 2026"), told
// anew at each move, rather than as a week of bare numbers.
#include <QAccessibleWidget>

class QCalendarWidget;

namespace platform::qt::accessibility {

// A drop-down window (Qt::Popup) of an edit: its parent is the edit.
class DropDownAccessible : public QAccessibleWidget {
public:
    DropDownAccessible(QWidget* popup, const QString& name);

    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text t) const override;

private:
    QString name_;
};

// The calendar's table of days: the chosen date, in words. Its value (the
// date as a day number) changes at each move, which a screen reader speaks
// for the focused object (a change of name reaches it without the new text).
class CalendarDaysAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    CalendarDaysAccessible(QWidget* view, QCalendarWidget* calendar);

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType t) override;
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return {}; }
    QVariant minimumValue() const override { return {}; }
    QVariant minimumStepSize() const override { return {}; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

private:
    QCalendarWidget* calendar_;
};

// The calculator's display: a status whose value is the number shown. A
// screen reader speaks a focused status when its value changes (a change of
// name reaches it without the new text).
class CalculatorDisplayAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit CalculatorDisplayAccessible(QWidget* display);

    void* interface_cast(QAccessible::InterfaceType t) override;
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return {}; }
    QVariant minimumValue() const override { return {}; }
    QVariant minimumStepSize() const override { return {}; }
};

// Tells that the display shows another number.
void calculatorDisplayChanged(QWidget* display);

// "domenica 13 dicembre 2026": the day, its weekday, the month and the year.
QString spokenDate(const QDate& date);

// Names a calendar's buttons and has its chosen date told as it moves.
void describeCalendar(QCalendarWidget* calendar);

// The calendar whose table of days `widget` is, or nullptr.
QCalendarWidget* calendarOfDays(QWidget* widget);

} // namespace platform::qt::accessibility
