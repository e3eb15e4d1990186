// Regional settings read from locales (Qt's own locale data, so the result
// does not depend on the locales installed on the machine).
#include <gtest/gtest.h>

#include "platform/qt/app/regional_from_locale.h"

using platform::DateOrder;
using platform::RegionalSettings;
using platform::qt::regionalFromLocale;

// Each case gives the date order, date separator and decimal separator that Qt's data for that
// locale should yield.
TEST(RegionalFromLocale, readsOrderSeparatorAndDecimalSeparator)
{
    struct Case {
        const char* locale;
        RegionalSettings expected;
    };
    const Case cases[] = {
        {"it_IT", {DateOrder::DayMonthYear, '/', ','}},
        {"en_US", {DateOrder::MonthDayYear, '/', '.'}},
        {"en_GB", {DateOrder::DayMonthYear, '/', '.'}},
        {"de_DE", {DateOrder::DayMonthYear, '.', ','}},
        {"sv_SE", {DateOrder::YearMonthDay, '-', ','}},
        {"ja_JP", {DateOrder::YearMonthDay, '/', '.'}},
        {"nl_NL", {DateOrder::DayMonthYear, '-', ','}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QString::fromLatin1(c.locale));
        // The short date pattern is traced, so a failure shows which format the order and
        // separator were read from.
        SCOPED_TRACE(locale.dateFormat(QLocale::ShortFormat).toStdString());
        const RegionalSettings rs = regionalFromLocale(locale);
        EXPECT_EQ(rs.order, c.expected.order);
        EXPECT_EQ(rs.dateSeparator, c.expected.dateSeparator);
        EXPECT_EQ(rs.decimalSeparator, c.expected.decimalSeparator);
    }
}

// The C locale, built both ways, and POSIX all fall back to the Italian settings.
TEST(RegionalFromLocale, cAndPosixGiveTheItalianSettings)
{
    EXPECT_EQ(regionalFromLocale(QLocale::c()), RegionalSettings::italian());
    EXPECT_EQ(regionalFromLocale(QLocale(QStringLiteral("C"))), RegionalSettings::italian());
    EXPECT_EQ(regionalFromLocale(QLocale(QStringLiteral("POSIX"))), RegionalSettings::italian());
}

TEST(RegionalFromLocale, settingsTheCoreCannotHoldGiveTheItalianSettings)
{
    // Arabic digits and separators lie outside single-byte ASCII; the week
    // is still the desktop's.
    RegionalSettings italianForms = RegionalSettings::italian();
    // Only the first day of the week differs from the Italian settings: Egyptian Arabic starts on
    // Saturday, and that is kept.
    italianForms.firstDayOfWeek = Qt::Saturday;
    EXPECT_EQ(regionalFromLocale(QLocale(QStringLiteral("ar_EG"))), italianForms);
}

TEST(RegionalFromLocale, weeksStartOnTheLocalesFirstDay)
{
    const struct {
        const char* locale;
        int firstDay;
    } cases[] = {{"it_IT", 1}, {"en_US", 7}, {"en_GB", 1}, {"de_DE", 1}, {"ar_EG", 6}, {"C", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(regionalFromLocale(QLocale(QString::fromLatin1(c.locale))).firstDayOfWeek, c.firstDay);
    }
}
