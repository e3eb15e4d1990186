/*
 * Checks the regional conversions: dates as serial day numbers, date text in each setting's order
 * and separator, the reading of typed dates, and amounts written with two decimals or in general
 * notation and then read back. Settings are passed explicitly, except where the current settings
 * are under test. The PinnedClock fixture fixes the local time, so a missing year or a two-digit
 * year resolves the same way on every run; the pin is cleared afterwards.
 */
#include "platform/regional/regional_settings.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <string>

namespace platform {
namespace {

// Three settings, one for each date order; kIso separates dates with '-' and, like kUs, uses a
// decimal point.
const RegionalSettings kItalian = RegionalSettings::italian();
const RegionalSettings kUs{DateOrder::MonthDayYear, '/', '.'};
const RegionalSettings kIso{DateOrder::YearMonthDay, '-', '.'};

// Pins local time to 11 December 2026, 13:45:07 for each test of the fixture, and unpins it in
// TearDown so that later tests see the real clock.
class PinnedClock : public ::testing::Test {
protected:
    void SetUp() override { pinLocalNow(LocalDateTime{2026, 12, 11, 13, 45, 7}); }
    void TearDown() override { pinLocalNow(std::nullopt); }
};

TEST(SerialDates, countDaysFromThirtiethDecember1899)
{
    // Day 0 is 30 December 1899, so 1 January 1900 is 2; January's 31 days and February's 28 make
    // 1 March 1900 day 61.
    EXPECT_EQ(makeDate(1899, 12, 30), 0);
    EXPECT_EQ(makeDate(1900, 1, 1), 2);
    EXPECT_EQ(makeDate(1900, 3, 1), 61);  // 1900 is no leap year
    EXPECT_EQ(makeDate(2000, 1, 1), 36526);
    // Dates before the epoch count down into negative numbers.
    EXPECT_EQ(makeDate(1899, 12, 29), -1);
}

TEST(SerialDates, splitIsTheInverseOfMakeOverTheWholeCalendar)
{
    int checked = 0;
    for (Date d = makeDate(1, 1, 1); d <= makeDate(9999, 12, 31); d += 17) {
        int y, m, dd;
        splitDate(d, y, m, dd);
        ASSERT_TRUE(isValidDate(y, m, dd)) << d;
        ASSERT_EQ(makeDate(y, m, dd), d);
        ++checked;
    }
    EXPECT_GT(checked, 200000);
}

TEST(SerialDates, validityFollowsTheGregorianCalendar)
{
    EXPECT_TRUE(isValidDate(2024, 2, 29));
    EXPECT_FALSE(isValidDate(2023, 2, 29));
    EXPECT_FALSE(isValidDate(1900, 2, 29));
    EXPECT_TRUE(isValidDate(2000, 2, 29));
    EXPECT_FALSE(isValidDate(2026, 4, 31));
    EXPECT_FALSE(isValidDate(2026, 13, 1));
    EXPECT_FALSE(isValidDate(2026, 0, 1));
    // Valid years run from 1 to 9999.
    EXPECT_FALSE(isValidDate(0, 1, 1));
    EXPECT_FALSE(isValidDate(10000, 1, 1));
}

TEST(DateText, isTenCharactersInTheSettingsOrder)
{
    const Date d = makeDate(2030, 3, 5);
    EXPECT_EQ(formatDate(d, kItalian), "05/03/2030");
    EXPECT_EQ(formatDate(d, kUs), "03/05/2030");
    EXPECT_EQ(formatDate(d, kIso), "2030-03-05");
    EXPECT_EQ(formatDate(makeDate(1900, 1, 1), kItalian), "01/01/1900");
    // Years below 1000 are padded to four digits, so the text always stays ten characters long.
    EXPECT_EQ(formatDate(makeDate(5, 6, 7), kItalian), "07/06/0005");
}

TEST(DateText, followsTheCurrentSettings)
{
    // setCurrentRegional changes global state that the one-argument formatDate reads; the test
    // ends with kItalian current.
    setCurrentRegional(kIso);
    EXPECT_EQ(formatDate(makeDate(2030, 3, 5)), "2030-03-05");
    setCurrentRegional(kItalian);
    EXPECT_EQ(formatDate(makeDate(2030, 3, 5)), "05/03/2030");
}

struct DateCase {
    const char* text;
    RegionalSettings rs;
    // isValidDate rejects year 0, so no real date case can clash with this marker.
    int year, month, day;  // year 0: not a date
};

// A missing year takes the pinned year ("05/03" gives 5 March 2026), and a two-digit year falls in
// 1976–2075 (75 gives 2075, 76 gives 1976). Three or four digits are taken as written ("099" gives
// year 99). One trailing separator and spaces around the parts are allowed; a second trailing
// separator, tabs, a plus sign and the other settings' separator are not.
TEST_F(PinnedClock, parsesDatesAsWrittenOnTheDesktop)
{
    // The clock says 11 December 2026: two-digit years run from 1976 to 2075.
    const DateCase cases[] = {
        {"05/03/2030", kItalian, 2030, 3, 5},
        {"5/3/2030", kItalian, 2030, 3, 5},
        {" 5 / 3 / 2030 ", kItalian, 2030, 3, 5},
        {"05/03/2030/", kItalian, 2030, 3, 5},
        {"05/03/2030/ ", kItalian, 2030, 3, 5},
        {"05/03", kItalian, 2026, 3, 5},
        {"05/03/", kItalian, 2026, 3, 5},
        {"03/05", kUs, 2026, 3, 5},
        {"03-05", kIso, 2026, 3, 5},
        {"03/05/2030", kUs, 2030, 3, 5},
        {"2030-03-05", kIso, 2030, 3, 5},
        {"30-3-5", kIso, 2030, 3, 5},
        {"1/1/75", kItalian, 2075, 1, 1},
        {"1/1/76", kItalian, 1976, 1, 1},
        {"1/1/0", kItalian, 2000, 1, 1},
        {"1/1/9", kItalian, 2009, 1, 1},
        {"1/1/099", kItalian, 99, 1, 1},
        {"1/1/0099", kItalian, 99, 1, 1},
        {"29/02/2024", kItalian, 2024, 2, 29},
        {"0005/03/2030", kItalian, 2030, 3, 5},
        // Not dates.
        {"", kItalian, 0, 0, 0},
        {" ", kItalian, 0, 0, 0},
        {"5", kItalian, 0, 0, 0},
        {"5/", kItalian, 0, 0, 0},
        {"/5/3", kItalian, 0, 0, 0},
        {"5//3", kItalian, 0, 0, 0},
        {"05/03/2030//", kItalian, 0, 0, 0},
        {"05/03/2030/1", kItalian, 0, 0, 0},
        {"05-03-2030", kItalian, 0, 0, 0},
        {"05.03.2030", kItalian, 0, 0, 0},
        {"31/04/2030", kItalian, 0, 0, 0},
        {"29/02/2023", kItalian, 0, 0, 0},
        {"13/13/2030", kItalian, 0, 0, 0},
        {"00/03/2030", kItalian, 0, 0, 0},
        {"05/03/0000", kItalian, 0, 0, 0},
        {"05/03/12030", kItalian, 0, 0, 0},
        {"a5/03/2030", kItalian, 0, 0, 0},
        {"05/03/2030x", kItalian, 0, 0, 0},
        {"+5/03/2030", kItalian, 0, 0, 0},
        {"05/03/20 30", kItalian, 0, 0, 0},
        {"\t05/03/2030", kItalian, 0, 0, 0},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const auto parsed = parseDate(c.text, c.rs);
        // Expected dates are compared as serial numbers through makeDate, so this check does not
        // depend on formatDate.
        if (c.year == 0) {
            EXPECT_FALSE(parsed.has_value());
        } else {
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(*parsed, makeDate(c.year, c.month, c.day));
        }
    }
}

TEST_F(PinnedClock, todayAndNowFollowThePinnedClock)
{
    // After unpinning, the real time varies, so only its validity is checked.
    EXPECT_EQ(today(), makeDate(2026, 12, 11));
    EXPECT_EQ(localNow().second, 7);
    pinLocalNow(std::nullopt);
    const LocalDateTime real = localNow();
    EXPECT_TRUE(isValidDate(real.year, real.month, real.day));
}

struct AmountCase {
    double value;
    const char* italian;
};

TEST(AmountText, twoDecimalsRoundedHalfAwayFromZeroWithoutGrouping)
{
    // Halves round away from zero: -0.005 gives "-0,01", while -0.004 and -0.0 give "0,00" with no
    // minus sign. 2.675, stored in binary just below its decimal value, still gives "2,68". Large
    // values are written out in full, with no exponent and no grouping.
    const AmountCase cases[] = {
        {-12.5, "-12,50"},
        {0.125, "0,13"},
        {0.005, "0,01"},
        {-0.004, "0,00"},
        {-0.005, "-0,01"},
        {1e6, "1000000,00"},
        {0, "0,00"},
        {-0.0, "0,00"},
        {150, "150,00"},
        {1.005, "1,01"},    // the decimal value, not its binary neighbour, is rounded
        {2.675, "2,68"},
        {-2.675, "-2,68"},
        {0.995, "1,00"},
        {9.995, "10,00"},
        {99999.995, "100000,00"},
        {1234567.891, "1234567,89"},
        {0.01, "0,01"},
        {0.0049999, "0,00"},
        {123456789012.345, "123456789012,35"},
        {12345678901.235, "12345678901,24"},
        {-12345678901.235, "-12345678901,24"},
        {330584843496.165, "330584843496,17"},  // times 100 is 33058484349616.496 in binary
        {610019657879.325, "610019657879,33"},
        {1e15, "1000000000000000,00"},
        {1e20, "100000000000000000000,00"},
        {-1e20, "-100000000000000000000,00"},
        {0.1 + 0.2, "0,30"},
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatAmount(c.value, kItalian), c.italian);
    }
    // US settings change only the separator.
    EXPECT_EQ(formatAmount(-12.5, kUs), "-12.50");
}

TEST(AmountText, generalNotationKeepsFifteenDigitsWithoutTrailingZeros)
{
    // Up to fifteen significant digits with trailing zeros dropped: 1/3 shows fifteen threes, and
    // 123456789012345 stays plain. E notation starts at 1e15 and below 1e-4, so 0.0001 stays
    // "0,0001" but 0.00001 becomes "1E-5".
    const AmountCase cases[] = {
        {1234.5, "1234,5"},
        {0, "0"},
        {-7, "-7"},
        {150, "150"},
        {0.1, "0,1"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1,5E20"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {-2.5e-7, "-2,5E-7"},
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatGeneral(c.value, kItalian), c.italian);
    }
    EXPECT_EQ(formatGeneral(1234.5, kUs), "1234.5");
}

struct ParseAmountCase {
    const char* text;
    bool valid;
    double value;
};

TEST(AmountText, parsesDecimalNumbersWithTheSettingsSeparatorOnly)
{
    // Accepted: an optional sign, surrounding spaces, digits with at most one settings separator
    // (either side may be empty, but not both), and an optional signed exponent. Rejected:
    // grouping, the other separator, inner spaces, tabs, and values that overflow, as "1e999"
    // does. Underflow reads as zero, while 4,9e-324 gives the smallest subnormal double.
    const ParseAmountCase cases[] = {
        {"150", true, 150},
        {"150,00", true, 150},
        {"-12,5", true, -12.5},
        {"+12,5", true, 12.5},
        {"  12,5  ", true, 12.5},
        {",5", true, 0.5},
        {"5,", true, 5},
        {"1,5e3", true, 1500},
        {"1,5E+3", true, 1500},
        {"15E-1", true, 1.5},
        {"0,00", true, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"1.234,50", false, 0},
        {"1.5", false, 0},
        {"1,5,0", false, 0},
        {",", false, 0},
        {"-", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"e5", false, 0},
        {"12 5", false, 0},
        {"- 5", false, 0},
        {"abc", false, 0},
        {"5x", false, 0},
        {"1e999", false, 0},
        {"-1e999", false, 0},
        {"123456789e301", false, 0},
        // Below the smallest double: zero, as the C library rounds it.
        {"1e-400", true, 0},
        {"-1e-400", true, 0},
        {"0,000000000000000000001e-310", true, 0},
        {"123456789e-340", true, 0},
        {"4,9e-324", true, 4.9406564584124654e-324},
        {"\t5", false, 0},
    };
    for (const ParseAmountCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const auto v = parseAmount(c.text, kItalian);
        ASSERT_EQ(v.has_value(), c.valid);
        if (c.valid) {
            // EXPECT_DOUBLE_EQ allows a few units in the last place; the random test below
            // compares exact bits.
            EXPECT_DOUBLE_EQ(*v, c.value);
        }
    }
    EXPECT_EQ(parseAmount("1.5", kUs), 1.5);
    EXPECT_FALSE(parseAmount("1,5", kUs).has_value());
    EXPECT_FALSE(parseAmount("1.234,50", kUs).has_value());
}

TEST(AmountText, everyWrittenAmountReadsBackToTheSameText)
{
    // 0.125 writes as "0,13", which reads back as 0.13 and writes the same text again; 1e12 + 0.07
    // lies above the amount range and must still round-trip.
    for (double v : {0.0, 0.01, -0.01, 12.34, -99999.99, 1234567.5, 0.125, 1e12 + 0.07}) {
        SCOPED_TRACE(v);
        const std::string text = formatAmount(v, kItalian);
        const auto back = parseAmount(text, kItalian);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(formatAmount(*back, kItalian), text);
    }
}

TEST(AmountText, readsEveryDecimalToTheNearestDoubleAsTheGeneralReadingDoes)
{
    // Up to fifteen digits an amount is read by a quicker way; around that
    // bound and across it the value must be the very same double.
    std::mt19937_64 random(9);
    // The fixed seed 9 gives the same 200,000 numbers on every run.
    for (int i = 0; i < 200000; ++i) {
        // From 1 to 18 digits, so the numbers cross the fifteen-digit bound; decimals run from 0
        // to all of the digits, so "123" with 3 decimals becomes ",123".
        const int digits = 1 + static_cast<int>(random() % 18);
        std::string number;
        for (int d = 0; d < digits; ++d) number += static_cast<char>('0' + random() % 10);
        const int decimals = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
        // Two copies are built: the Italian one with a comma for parseAmount, and one with a point
        // for std::from_chars, which ignores the locale and rounds to the nearest double.
        std::string italian = number, c = number;
        if (decimals > 0) {
            italian.insert(italian.size() - static_cast<std::size_t>(decimals), ",");
            c.insert(c.size() - static_cast<std::size_t>(decimals), ".");
        }
        if (random() % 2) {
            italian.insert(0, "-");
            c.insert(0, "-");
        }
        double expected = 0;
        std::from_chars(c.data(), c.data() + c.size(), expected);
        const auto v = parseAmount(italian, kItalian);
        ASSERT_TRUE(v.has_value()) << italian;
        // Compares bit patterns, so a difference of one unit in the last place, or in the sign of
        // a zero such as "-000", fails.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*v), std::bit_cast<std::uint64_t>(expected)) << italian;
    }
}

} // namespace
} // namespace platform
