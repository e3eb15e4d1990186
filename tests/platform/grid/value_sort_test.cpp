// The radix sorts behind the column value lists give what a comparison sort
// gives, on every path: short and long lists (one core or two), texts alike
// for many bytes, texts ending in zero bytes, negative and zero amounts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/grid/two_halves.h"
#include "platform/grid/value_sort.h"

using namespace platform::grid;

namespace {

struct TextsCase {
    const char* name;
    std::size_t count;
    std::vector<std::string> starts;  // each text: a start, then random pieces
    std::vector<std::string> pieces;
    int maxPieces;
};

void expectSortedLikeStdSort(const std::vector<std::string>& owned)
{
    const std::vector<std::string_view> texts(owned.begin(), owned.end());
    const TextOrder sorted = textOrder(texts);
    std::vector<std::string_view> expected = texts;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(sorted.order.size(), texts.size());
    ASSERT_EQ(sorted.repeats.size(), texts.size());
    for (std::size_t k = 0; k < texts.size(); ++k) {
        ASSERT_EQ(texts[sorted.order[k]], expected[k]) << "at " << k;
        ASSERT_EQ(sorted.repeats[k] == 1, k > 0 && expected[k] == expected[k - 1]) << "at " << k;
    }
}

} // namespace

TEST(ValueSort, ordersTextsByTheirBytesAndMarksRepeats)
{
    const std::string longStart(40, 'x');
    const TextsCase cases[] = {
        {"few", 20, {"b", "a", ""}, {"a", "b"}, 3},
        // Thousands sharing their first 8, 16 and 40 bytes: runs sorted again
        // at every depth, long enough for the radix sort.
        {"sharedBeginnings", 6000, {"Fattura ", "Fattura fornitur", longStart, longStart + "y"},
         {"a", "b", "\xe8", " ", "zz", "energia "}, 6},
        // Enough for the second core, and many repeats.
        {"manyShort", 150000, {"1", "2", "12345/20", "S"}, {"0", "1", "9", "/"}, 4},
        // Zero bytes inside and at the end, and empty texts.
        {"zeroBytes", 3000, {"", std::string("a\0", 2), "a", std::string(9, '\0')}, {std::string(1, '\0'), "a", "b"}, 12},
    };
    for (const TextsCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(5);
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < c.count; ++i) {
            std::string t = c.starts[random() % c.starts.size()];
            const int pieces = static_cast<int>(random() % static_cast<unsigned>(c.maxPieces + 1));
            for (int p = 0; p < pieces; ++p) t += c.pieces[random() % c.pieces.size()];
            texts.push_back(std::move(t));
        }
        expectSortedLikeStdSort(texts);
    }
}

TEST(ValueSort, ordersNumbersAsTheyCompareAndGivesThemBack)
{
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> amounts(-1e9, 1e9);
    for (const std::size_t count : {std::size_t{50}, std::size_t{5000}, std::size_t{200000}}) {
        std::vector<double> values = {0.0, -0.0, -0.01, 0.01, std::numeric_limits<double>::denorm_min(),
                                      -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), 1e15};
        while (values.size() < count) values.push_back(random() % 4 == 0 ? static_cast<double>(random() % 100) : amounts(random));
        std::vector<KeyedItem> items;
        for (std::size_t i = 0; i < values.size(); ++i) items.push_back({orderedKey(values[i]), static_cast<std::uint32_t>(i)});
        sortByKey(items);
        std::vector<double> expected = values;
        std::sort(expected.begin(), expected.end());
        for (std::size_t k = 0; k < items.size(); ++k) {
            ASSERT_EQ(values[items[k].at], expected[k]) << "count " << count << " at " << k;
            ASSERT_EQ(keyedValue(items[k].key), expected[k] == 0 ? 0.0 : expected[k]);
            ASSERT_EQ(k > 0 && items[k].key == items[k - 1].key, k > 0 && expected[k] == expected[k - 1]);
        }
    }
}

// The two halves of a long sort run at once: a half that throws (out of
// memory) hands its exception to the caller once both have ended, and never
// ends the program.
TEST(ValueSort, aHalfThatThrowsReachesTheCallerAfterBothHaveEnded)
{
    struct Case {
        const char* name;
        bool firstThrows, secondThrows;
        const char* expected;  // what the caller catches; nullptr: nothing
    } cases[] = {
        {"neither", false, false, nullptr},
        {"the other thread's half", true, false, "first"},
        {"the caller's half", false, true, "second"},
        {"both", true, true, "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> firstEnded = false, secondEnded = false;
        const auto half = [](bool throws, std::atomic<bool>& ended, const char* name) {
            return [throws, &ended, name] {
                // Long enough for the other half to be still at work.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ended = true;
                if (throws) throw std::runtime_error(name);
            };
        };
        std::string caught;
        try {
            runBothHalves(half(c.firstThrows, firstEnded, "first"), half(c.secondThrows, secondEnded, "second"));
        } catch (const std::runtime_error& e) {
            caught = e.what();
            EXPECT_TRUE(firstEnded) << "the other thread was joined first";
        }
        EXPECT_EQ(caught, c.expected ? c.expected : "");
        EXPECT_TRUE(firstEnded);
        EXPECT_TRUE(secondEnded);
    }
}
