#include "platform/qt/app/regional_from_locale.h"

#include <QString>

namespace platform::qt {

namespace {

bool isDateLetter(QChar c)
{
    return c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y');
}

// A single printable ASCII character that is no digit.
bool usableSeparator(QChar c)
{
    return c.unicode() > 0x20 && c.unicode() < 0x7F && !c.isDigit() && !c.isLetter();
}

} // namespace

RegionalSettings regionalFromLocale(const QLocale& locale)
{
    RegionalSettings italian = RegionalSettings::italian();
    if (locale.language() == QLocale::C)
        return italian;
    // The desktop's week, whatever else falls back to the Italian forms.
    italian.firstDayOfWeek = static_cast<int>(locale.firstDayOfWeek());

    // The order of the first letters of the day, month and year fields, and
    // the first character between two fields.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString order;
    QChar separator;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {  // quoted text is no field
            const qsizetype close = format.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0)
                break;
            i = close;
            continue;
        }
        if (isDateLetter(c)) {
            if (!order.contains(c))
                order += c;
            while (i + 1 < format.size() && format[i + 1] == c)
                ++i;
        } else if (separator.isNull() && !order.isEmpty() && order.size() < 3 && c != QLatin1Char(' ')) {
            separator = c;
        }
    }

    RegionalSettings rs = italian;
    if (order == QLatin1String("dMy"))
        rs.order = DateOrder::DayMonthYear;
    else if (order == QLatin1String("Mdy"))
        rs.order = DateOrder::MonthDayYear;
    else if (order == QLatin1String("yMd"))
        rs.order = DateOrder::YearMonthDay;
    else
        return italian;
    if (!usableSeparator(separator))
        return italian;
    rs.dateSeparator = static_cast<char>(separator.unicode());

    const QString decimal = locale.decimalPoint();
    if (decimal.size() != 1 || !usableSeparator(decimal[0]))
        return italian;
    rs.decimalSeparator = static_cast<char>(decimal[0].unicode());
    return rs;
}

void installRegionalFromSystem()
{
    setCurrentRegional(regionalFromLocale(QLocale::system()));
}

} // namespace platform::qt
