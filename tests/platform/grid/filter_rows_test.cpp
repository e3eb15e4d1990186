// Which rows a filter keeps, for every operator by cell kind and for groups.
#include <gtest/gtest.h>

#include "filter_test_helpers.h"
#include "platform/grid/filter_predicate.h"

namespace {

using namespace filtertest;

// One case of the table below: name goes into SCOPED_TRACE so a failing expectation says which
// case it was, filter is a lone condition or a group, and kept is the text reg.kept is expected to
// return for the rows the filter lets through, empty when it keeps none.
struct Case {
    const char* name;
    FilterNode filter;
    const char* kept;
};

// Every case runs on the same register, so every expected row set follows from the one table
// FilterRegister builds. The group cases at the end reuse conditions already checked singly above,
// so a failing group case whose conditions pass alone isolates how children are combined.
TEST(FilterRows, keepsTheRowsEachFilterLetsThrough)
{
    FilterRegister reg;
    const Case cases[] = {
        // Texts: by character code, case-sensitive; an empty text is a value.
        {"text equals", cond(Descr, Op::Equal, {"Affitto"}), "0"},
        {"text equals another case", cond(Descr, Op::Equal, {"affitto"}), ""},
        {"text does not equal", cond(Descr, Op::NotEqual, {"Affitto"}), "12345"},
        {"text less: empty text and upper case first", cond(Descr, Op::Less, {"a"}), "02345"},
        {"text greater or equal", cond(Descr, Op::GreaterOrEqual, {"Fattura_Bianchi"}), "14"},
        {"like prefix", cond(Descr, Op::Like, {"Fattura%"}), "245"},
        {"like suffix", cond(Descr, Op::Like, {"%ufficio"}), "1"},
        {"like contains is case-sensitive", cond(Descr, Op::Like, {"%ffitto%"}), "01"},
        {"like underscore is one character", cond(NDoc, Op::Like, {"A_1"}), "34"},
        {"like mixed", cond(Descr, Op::Like, {"F%_B%i"}), "4"},
        {"like exact without wildcard", cond(Descr, Op::Like, {"Affitto"}), "0"},
        {"not like keeps blanks", cond(Descr, Op::NotLike, {"Fattura%"}), "013"},
        {"empty text is not blank", cond(Descr, Op::Blank), ""},
        {"text blank", cond(S, Op::Blank), "25"},
        {"text not blank", cond(S, Op::NotBlank), "0134"},
        {"text between by character code", cond(NDoc, Op::Between, {"10", "A_1"}), "0134"},
        {"text in", cond(S, Op::In, {"S", "s"}), "034"},
        {"text not in", cond(S, Op::NotIn, {"S"}), "1245"},
        {"equals a missing value is blank", cond(S, Op::Equal, {nullptr}), "25"},
        // Amounts as numbers.
        {"amount equals", cond(Attivo, Op::Equal, {"200,5"}), "2"},
        {"amount less than keeps no blank", cond(Attivo, Op::Less, {"150"}), "0"},
        {"amount greater or equal", cond(TDoc, Op::GreaterOrEqual, {"100"}), "024"},
        {"amount less or equal zero", cond(TDoc, Op::LessOrEqual, {"0"}), "3"},
        {"amount between in either order", cond(Saldo, Op::Between, {"100", "-20"}), "035"},
        {"amount not between", cond(Saldo, Op::NotBetween, {"-20", "100"}), "124"},
        {"amount in", cond(Passivo, Op::In, {"20", "50"}), "13"},
        {"amount not in", cond(Passivo, Op::NotIn, {"20"}), "01245"},
        {"amount blank", cond(Saldo, Op::Blank), "2"},
        {"amount does not equal keeps blanks", cond(Saldo, Op::NotEqual, {"100"}), "12345"},
        // Dates as dates; today is Friday 11/12/2026.
        {"date greater", cond(DScad, Op::Greater, {"11/12/2026"}), "345"},
        {"date blank", cond(DDoc, Op::Blank), "15"},
        {"date between", cond(DDoc, Op::Between, {"15/11/2026", "01/12/2026"}), "02"},
        {"yesterday", cond(DScad, Op::Yesterday), "1"},
        {"today", cond(DScad, Op::Today), "2"},
        {"tomorrow", cond(DScad, Op::Tomorrow), ""},
        {"last week", cond(DScad, Op::LastWeek), "0"},
        {"this week", cond(DScad, Op::ThisWeek), "12"},
        {"next week", cond(DScad, Op::NextWeek), "3"},
        {"last month", cond(DScad, Op::LastMonth), "0"},
        {"this month", cond(DScad, Op::ThisMonth), "123"},
        {"next month", cond(DScad, Op::NextMonth), "45"},
        {"last year", cond(DDoc, Op::LastYear), "3"},
        {"this year", cond(DScad, Op::ThisYear), "0123"},
        {"next year", cond(DScad, Op::NextYear), "45"},
        {"date operators keep no blank", cond(DDoc, Op::ThisMonth), "24"},
        // Groups.
        {"and", group(B::And, {cond(S, Op::Equal, {"S"}), cond(Saldo, Op::Greater, {"0"})}), "0"},
        {"or", group(B::Or, {cond(S, Op::Equal, {"S"}), cond(Saldo, Op::Greater, {"500"})}), "034"},
        {"not and", group(B::NotAnd, {cond(S, Op::Equal, {"S"}), cond(Saldo, Op::Greater, {"0"})}), "12345"},
        {"not or", group(B::NotOr, {cond(S, Op::Equal, {"S"}), cond(Saldo, Op::Greater, {"500"})}), "125"},
        {"two levels",
         group(B::And, {cond(DScad, Op::ThisMonth),
                        group(B::Or, {cond(S, Op::Blank), cond(Descr, Op::Like, {"%ufficio"})})}),
         "12"},
        {"empty sub-groups are left out", group(B::Or, {group(B::And, {}), cond(S, Op::Equal, {"s"})}), "4"},
    };
    // The columns are taken once, outside the loop, and shared by every case.
    const FilterColumns cols = reg.filterColumns();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // makeRowFilter is always handed a group as root: a case that is already a group passes as
        // it is, and a lone condition is wrapped in an AND group of one, which the expected texts
        // treat as keeping the same rows as the condition.
        FilterNode root = c.filter.group ? c.filter : group(B::And, {c.filter});
        // today() is the day the relative date operators count from, so Yesterday, ThisWeek and
        // the rest are checked against a fixed day rather than the clock of the run.
        EXPECT_EQ(reg.kept(makeRowFilter(root, reg.table, cols, today())), c.kept);
    }
}

// The same Sunday falls in a different week depending on the first day of the week. With a Monday
// start the current week runs 7 to 13 December, with a Sunday start 13 to 19, and with a Saturday
// start 12 to 18. The three week operators are checked under each setting, and the Saturday and
// Sunday cases expect the same rows.
TEST(FilterRows, weeksStartOnTheDesktopsFirstDayOfTheWeek)
{
    FilterRegister reg;
    // A Sunday: in the week just ending where weeks start on Monday, the
    // first day of the week where they start on Sunday.
    pinLocalNow(LocalDateTime{2026, 12, 13, 10, 0, 0});
    // firstDay is 1 for Monday, 6 for Saturday and 7 for Sunday, as the case names give them;
    // last, current and next are the kept texts for LastWeek, ThisWeek and NextWeek.
    const struct {
        const char* name;
        int firstDay;
        const char* last;
        const char* current;
        const char* next;
    } cases[] = {
        {"Monday (it_IT)", 1, "0", "12", "3"},
        {"Sunday (en_US)", 7, "12", "3", ""},
        {"Saturday", 6, "12", "3", ""},
    };
    // The settings in force are saved and restored at the end, and each case starts from them with
    // only firstDayOfWeek changed, so no case inherits the previous one's day. EXPECT_EQ does not
    // leave the test on failure, so the restore still runs when a case fails.
    const RegionalSettings before = currentRegional();
    const FilterColumns cols = reg.filterColumns();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegionalSettings rs = before;
        rs.firstDayOfWeek = c.firstDay;
        setCurrentRegional(rs);
        // The filter is rebuilt for every operator under every setting, so the week bounds are
        // worked out under the setting just made current.
        auto kept = [&](Op op) { return reg.kept(makeRowFilter(group(B::And, {cond(DScad, op)}), reg.table, cols, today())); };
        EXPECT_EQ(kept(Op::LastWeek), c.last);
        EXPECT_EQ(kept(Op::ThisWeek), c.current);
        EXPECT_EQ(kept(Op::NextWeek), c.next);
    }
    setCurrentRegional(before);
}

// A root AND whose only child is an empty OR holds no condition. makeRowFilter then returns a
// filter that converts to false, which is how the test name reads letting every row through; no
// date is passed here.
TEST(FilterRows, letsEveryRowThroughWithoutACondition)
{
    FilterRegister reg;
    EXPECT_FALSE(makeRowFilter(group(B::And, {group(B::Or, {})}), reg.table, reg.filterColumns()));
}

TEST(FilterRows, matchesLikePatternsCharacterByCharacter)
{
    struct LikeCase {
        const char* text;
        const char* pattern;
        bool matches;
    };
    // For example, "abcbd" against "%bc" fails although "bc" occurs inside it, because the pattern
    // has to reach the end of the text. "a%%b" matches "ab" because each % may match nothing. "a%"
    // matches the text "a%" because % also matches a literal percent sign. "ABC" does not match
    // "abc" because case is kept.
    constexpr LikeCase cases[] = {
        {"", "", true},          {"", "%", true},         {"a", "", false},       {"abc", "a%c", true},
        {"abc", "a_c", true},    {"ac", "a_c", false},    {"abcbc", "%bc", true}, {"abcbd", "%bc", false},
        {"aXbXc", "a%b%c", true}, {"ab", "a%%b", true},   {"ABC", "abc", false},  {"a%", "a%", true},
    };
    for (const LikeCase& c : cases) {
        // The cases have no names, so the trace shows text and pattern instead, for example "abc
        // like a%c".
        SCOPED_TRACE(std::string(c.text) + " like " + c.pattern);
        EXPECT_EQ(likeMatches(c.text, c.pattern), c.matches);
    }
}

} // namespace
