// On a desktop the C library's numeric locale is the user's (Qt sets it from
// the environment): with Italian settings its decimal separator is a comma.
// The text forms of amounts and dates must not follow it.
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "platform/grid/filter_tree.h"
#include "platform/regional/regional_settings.h"

namespace platform {
namespace {

// The two settings use opposite decimal separators, comma and point, so under each locale one of
// them clashes with the C library's separator.
const RegionalSettings kItalian = RegionalSettings::italian();
const RegionalSettings kUs{DateOrder::MonthDayYear, '/', '.'};

// Each test runs once per locale listed below; SetUp switches the whole C library locale and
// TearDown puts back "C", so later tests in the process are not affected.
class UnderTheCLibraryLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // setlocale returns null for a locale that is not installed; the test then stops rather
        // than quietly running under "C".
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr)
            << GetParam() << " is not generated here (tools/test.sh generates it)";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(UnderTheCLibraryLocale, amountsAreWrittenWithTheSettingsSeparatorOnly)
{
    struct Case {
        double value;
        const RegionalSettings* rs;
        const char* amount;
        const char* general;
    };
    // The amount form always rounds to two decimals, while the general form keeps the significant
    // digits and moves to E notation for very large or very small values: 1e20 gives all 21 digits
    // as an amount but "1E20" in general form.
    const Case cases[] = {
        {1.5, &kItalian, "1,50", "1,5"},
        {1.5, &kUs, "1.50", "1.5"},
        {-1234.125, &kItalian, "-1234,13", "-1234,125"},
        {0.001, &kUs, "0.00", "0.001"},
        {999999999999.99, &kItalian, "999999999999,99", "999999999999,99"},
        {1e20, &kUs, "100000000000000000000.00", "1E20"},
        {1.5e-5, &kItalian, "0,00", "1,5E-5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(formatAmount(c.value, *c.rs), c.amount);
        EXPECT_EQ(formatGeneral(c.value, *c.rs), c.general);
    }
}

TEST_P(UnderTheCLibraryLocale, amountsAndDatesAreReadWithTheSettingsSeparatorOnly)
{
    struct Case {
        const char* text;
        const RegionalSettings* rs;
        std::optional<double> value;
    };
    // A text that uses the other settings' separator is rejected, not read, and the grid filter's
    // reader must agree with parseAmount on every case.
    const Case cases[] = {
        {"1.5", &kUs, 1.5},
        {"1,5", &kItalian, 1.5},
        {"1,5", &kUs, std::nullopt},
        {"1.5", &kItalian, std::nullopt},
        {"-0.25e2", &kUs, -25},
        {"2,5E-1", &kItalian, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseAmount(c.text, *c.rs), c.value);
        const std::optional<grid::FilterValue> filter = grid::parseValue(c.text, FieldType::Amount, *c.rs);
        ASSERT_EQ(filter.has_value(), c.value.has_value());
        if (filter) {
            EXPECT_EQ(filter->number, *c.value);
        }
    }
    // Dates are checked too, with '.' as the date separator, which is also the decimal point under
    // "C" and en_US.
    EXPECT_EQ(parseDate("05.03.2030", RegionalSettings{DateOrder::DayMonthYear, '.', ','}), makeDate(2030, 3, 5));
    EXPECT_EQ(formatDate(makeDate(2030, 3, 5), kUs), "03/05/2030");
}

INSTANTIATE_TEST_SUITE_P(DesktopLocales, UnderTheCLibraryLocale, ::testing::Values("it_IT.UTF-8", "en_US.UTF-8", "C"));

} // namespace
} // namespace platform
