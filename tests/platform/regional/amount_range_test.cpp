// The amounts the program takes: every one of them is written by the data
// file's text form and read back exactly, and so is the balance of two.
#include "platform/regional/amount_range.h"

#include "platform/grid/filter_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace platform {
namespace {

TEST(AmountRange, takesFifteenDigitsWithTwoDecimalsAndNothingBeyond)
{
    struct Case {
        double value;
        bool taken;
    };
    const Case cases[] = {
        {0, true},
        {0.01, true},
        {-0.01, true},
        {999999999999.99, true},
        {-999999999999.99, true},
        {999999999999.991, false},
        {1e12, false},
        {-1e12, false},
        {1e122, false},
        {1e308, false},
        {-1e308, false},
        {std::numeric_limits<double>::infinity(), false},
        {-std::numeric_limits<double>::infinity(), false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(amountInRange(c.value), c.taken);
    }
}

TEST(AmountRange, everyAmountTakenAndTheBalanceOfTwoReadBackExactly)
{
    const RegionalSettings rs = RegionalSettings::italian();
    std::vector<double> values;
    // The edges, and the cents next to them and to each power of ten.
    for (double v : {0.0, 0.01, 0.05, 0.1, 0.99, kLargestAmount, kLargestAmount - 0.01, 123456789012.34})
        values.push_back(v);
    for (double p = 1; p < 1e12; p *= 10)
        for (double d : {-0.01, 0.0, 0.01}) values.push_back(p + d);
    for (double a : values)
        for (double sign : {1.0, -1.0}) {
            const double v = sign * a;
            SCOPED_TRACE(formatAmount(v, rs));
            ASSERT_TRUE(amountInRange(v));
            for (double balance : {v, v + sign * kLargestAmount}) {
                const std::string text = formatAmount(balance, rs);
                const std::optional<double> back = parseAmount(text, rs);
                ASSERT_TRUE(back.has_value());
                // Cents survive exactly: the text reads back to the value rounded to cents.
                EXPECT_EQ(*back, std::round(balance * 100) / 100) << text;
                EXPECT_EQ(formatAmount(*back, rs), text);
            }
        }
}

TEST(AmountRange, filterValuesTakeTheSameRange)
{
    const RegionalSettings rs = RegionalSettings::italian();
    struct Case {
        const char* text;
        bool taken;
    };
    const Case cases[] = {
        {"999999999999,99", true}, {"-999999999999,99", true}, {"1000000000000", false},
        {"-1e12", false},          {"1e122", false},           {"1e308", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(grid::parseValue(c.text, FieldType::Amount, rs).has_value(), c.taken);
    }
}

TEST(AmountRange, theMessageNamesTheLimitsInTheSettingsForm)
{
    EXPECT_EQ(amountRangeMessage(RegionalSettings::italian()),
              "Importo fuori dai limiti: sono ammessi importi da -999999999999,99 a 999999999999,99.");
    EXPECT_EQ(amountRangeMessage(RegionalSettings{DateOrder::MonthDayYear, '/', '.'}),
              "Importo fuori dai limiti: sono ammessi importi da -999999999999.99 a 999999999999.99.");
}

TEST(AmountRange, amountsOfHundredsOfDigitsReadBack)
{
    // Registers written before amounts were limited may hold such cells.
    const RegionalSettings rs = RegionalSettings::italian();
    for (double v : {1e122, -1e200, 1e308}) {
        const std::string text = formatAmount(v, rs);
        ASSERT_GT(text.size(), 120u);
        const std::optional<double> back = parseAmount(text, rs);
        ASSERT_TRUE(back.has_value()) << text.size();
        EXPECT_EQ(formatAmount(*back, rs), text);
    }
}

} // namespace
} // namespace platform
