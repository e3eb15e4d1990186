// The column drop-down and the view's filter state, through the grid view.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "filter_test_helpers.h"
#include "platform/grid/filter_dropdown.h"
#include "platform/grid/filter_state.h"

namespace {

using namespace filtertest;

// Declaration order matters: view is built from reg.source and state from view, so reg, view and
// state must stay in this order.
class FilterDropDown : public WithItalianTexts {
protected:
    // Opens a new drop-down on every call and appends each entry's text followed by "|", so an
    // entry with empty text shows as "||".
    std::string entries(int column)
    {
        ColumnDropDown d(state, column);
        std::string out;
        for (std::size_t i = 0; i < d.count(); ++i) out += d.text(i) + "|";
        return out;
    }
    // Gives each shown row as the digit of its index in reg.rows, in the view's order: "03" means
    // rows 0 and 3. One digit per row works only while the register has at most ten rows.
    std::string shown() const
    {
        std::string out;
        for (RowId r : view.shownRows())
            for (std::size_t i = 0; i < reg.rows.size(); ++i)
                if (reg.rows[i] == r) out += static_cast<char>('0' + i);
        return out;
    }
    // Returns count() when the text is not listed; choose compares against that.
    std::size_t indexOf(ColumnDropDown& d, const std::string& text)
    {
        for (std::size_t i = 0; i < d.count(); ++i)
            if (d.text(i) == text) return i;
        return d.count();
    }
    // An ASSERT that fails here returns only from this helper, and the test goes on.
    void choose(int column, const std::string& text)
    {
        ColumnDropDown d(state, column);
        ASSERT_LT(indexOf(d, text), d.count()) << text;
        d.choose(indexOf(d, text));
    }

    FilterRegister reg;
    GridView view{reg.source, columns()};
    FilterState state{view};
};

TEST_F(FilterDropDown, listsFixedEntriesBlanksOnlyWhenSomeRowLacksAValueThenValuesInSortingOrder)
{
    // The empty text is a value, not a blank; texts by character code.
    EXPECT_EQ(entries(Descr), "(Tutti)|(Personalizza...)||Affitto|Fattura Rossi|Fattura%|Fattura_Bianchi|affitto ufficio|");
    // "(Vuoti)" and "(NonVuoti)" appear only for columns where some row lacks a value; Descr has
    // neither because the empty text counts as a value. By character code, " " sorts before "S"
    // and "S" before "s".
    EXPECT_EQ(entries(S), "(Tutti)|(Personalizza...)|(Vuoti)|(NonVuoti)| |S|s|");
    // Dates are listed in date order, not in the order of their texts.
    EXPECT_EQ(entries(DScad), "(Tutti)|(Personalizza...)|30/11/2026|10/12/2026|11/12/2026|14/12/2026|05/01/2027|06/01/2027|");
    // Amounts come in numeric order, negatives first, written with a comma and two decimals.
    EXPECT_EQ(entries(Saldo), "(Tutti)|(Personalizza...)|(Vuoti)|(NonVuoti)|-50,00|-20,00|0,00|100,00|1000,00|");
}

TEST(ColumnValuesTest, listsEveryDistinctTextOnceInByteOrderWhateverItsFirstSixteenBytes)
{
    // Texts built to fall on every path of the listing: repeated, sharing
    // their first sixteen bytes and differing later, exactly sixteen bytes
    // long beside longer ones, and with accented letters (bytes over 127).
    Register reg;
    // The fixed seed gives the same 3000 texts on every run.
    std::mt19937 random(7);
    // "Fattura fornitur" is sixteen bytes and "Fattura fornitu" fifteen. With the ends below, many
    // texts share their first sixteen bytes, or are exactly sixteen long, and differ only after
    // that.
    const std::vector<std::string> starts = {"Fattura fornitur", "Fattura fornitu", "acconto", "\xe8 scaduta", "Z"};
    const std::vector<std::string> ends = {"", "a", "e ufficio", "e ufficio \xe0", "e energia", " canone", "\xe9"};
    std::set<std::string> expected;
    reg.table.beginBulkLoad();
    for (int i = 0; i < 3000; ++i) {
        // About one text in three also gets a number from 0 to 19 at its end.
        const std::string text = starts[random() % starts.size()] + ends[random() % ends.size()] +
                                 (random() % 3 == 0 ? std::to_string(random() % 20) : "");
        reg.table.append();
        reg.table.field(kDScadenza).setAsString("01/01/2030");
        reg.table.field(kDescrizione).setAsString(text);
        reg.table.post();
        // std::set keeps each text once, ordered by std::string comparison, which compares chars
        // as unsigned. Bytes over 127 therefore sort after every ASCII letter, which is the byte
        // order the listing must match.
        expected.insert(text);
    }
    reg.table.endBulkLoad();

    const ColumnValues values = columnValues(reg.table, kDescrizione);
    std::vector<std::string> listed(values.texts.begin(), values.texts.end());
    EXPECT_EQ(listed, std::vector<std::string>(expected.begin(), expected.end()));
}

TEST_F(FilterDropDown, listsTheValuesOfTheRegisterAsItIsNowAfterRowsAreStoredChangedOrDeleted)
{
    const std::string before = entries(Descr);
    EXPECT_EQ(entries(Descr), before) << "opened again on the same register";
    // Row 0's description is changed in place, and its old text must leave the list unless another
    // row held it.
    reg.table.moveToRow(reg.rows[0]);
    reg.table.edit();
    reg.table.field(kDescrizione).setAsString("Bolletta");
    reg.table.post();
    EXPECT_EQ(entries(Descr), "(Tutti)|(Personalizza...)||Bolletta|Fattura Rossi|Fattura%|Fattura_Bianchi|affitto ufficio|");
    // reg.add takes nine field texts, the date first and the description second; the rest stay
    // empty.
    reg.add({"07/01/2027", "Zucchero", "", "", "", "", "", "", ""});
    EXPECT_EQ(entries(Descr),
              "(Tutti)|(Personalizza...)||Bolletta|Fattura Rossi|Fattura%|Fattura_Bianchi|Zucchero|affitto ufficio|");
    reg.table.moveToRow(reg.rows[2]);
    reg.table.deleteCurrent();
    // Deleting row 2 takes "Fattura Rossi" off the list, so no other row held that text.
    EXPECT_EQ(entries(Descr), "(Tutti)|(Personalizza...)||Bolletta|Fattura%|Fattura_Bianchi|Zucchero|affitto ufficio|");
}

// Drop-downs kept open across many changes of the register: after every
// change each list must equal the one sorted afresh from the rows as they
// are, for texts, dates and amounts, with values gone, come back, held by
// one row or by many, and blanks appearing and disappearing.
struct KeptUpToDateCase {
    const char* name;
    int column;
    int field;
    std::vector<const char*> pool;  // values a change may set; "" clears the field
};

class DropDownKeptUpToDate : public ::testing::TestWithParam<KeptUpToDateCase> {};

TEST_P(DropDownKeptUpToDate, listsWhatASortFromScratchListsAfterEveryStoreChangeAndDelete)
{
    const KeptUpToDateCase& c = GetParam();
    FilterRegister reg;
    GridView view{reg.source, columns()};
    FilterState state{view};
    auto listed = [](FilterState& s, int column) {
        ColumnDropDown d(s, column);
        std::string out;
        for (std::size_t i = 0; i < d.count(); ++i) out += d.text(i) + "|";
        return out;
    };
    // A new view and state over the same source list the values sorted from the rows as they are,
    // with nothing kept from before.
    auto afresh = [&] {
        GridView other{reg.source, columns()};
        FilterState fresh{other};
        return listed(fresh, c.column);
    };
    std::mt19937 random(11);
    auto pick = [&] { return c.pool[random() % c.pool.size()]; };
    // The list is opened once before any change, so every later comparison is against a list kept
    // across the changes.
    listed(state, c.column);
    for (int step = 0; step < 300; ++step) {
        // In ten steps, four add a row, four edit a random row and two delete one. While fewer
        // than three rows are left a row is always added, so edits and deletes never meet an empty
        // table.
        const unsigned what = random() % 10;
        if (what < 4 || reg.table.recordCount() < 3) {
            reg.add({"01/02/2027", "", "", "", "", "", "", "", ""});
            // The row just added is the current one, so its field is set right after it is stored.
            reg.edit(reg.table.currentRow(), c.field, pick());
        } else if (what < 8) {
            reg.edit(reg.table.rowAt(random() % reg.table.recordCount()), c.field, pick());
        } else {
            reg.table.moveTo(random() % reg.table.recordCount());
            reg.table.deleteCurrent();
        }
        // Every fiftieth step (49, 99, ...) makes one more edit, on the first row, while controls
        // are disabled.
        if (step % 50 == 49) {
            // Changes while nobody is told: the list must not miss them.
            reg.table.disableControls();
            reg.edit(reg.table.rowAt(0), c.field, pick());
            reg.table.enableControls();
        }
        // ASSERT stops the run at the first step whose list differs.
        ASSERT_EQ(listed(state, c.column), afresh()) << "after step " << step;
    }
}

// Each case's name becomes its test name, so it must stay letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Columns, DropDownKeptUpToDate,
    ::testing::Values(
        KeptUpToDateCase{"texts", Descr, kDescrizione,
                         {"", "Affitto", "affitto ufficio", "Fattura fornitura energia", "Fattura fornitura gas",
                          "Fattura fornitura", "Zucchero", "\xe8 scaduta"}},
        KeptUpToDateCase{"fewTexts", S, kSettled, {"", "S", " "}},
        KeptUpToDateCase{"dates", DDoc, kDataDocumento, {"", "01/12/2026", "02/12/2026", "31/12/2027", "01/01/2000"}},
        KeptUpToDateCase{"amounts", Saldo, kSaldo, {"", "0", "-50", "100", "1000,5", "-0,01"}},
        KeptUpToDateCase{"fewCents", Saldo, kSaldo, {"", "0", "-0,01", "12,34", "-5", "0,5"}},
        // Values too far apart to be counted by value: sorted instead.
        KeptUpToDateCase{"sparseDates", DDoc, kDataDocumento, {"", "01/01/1900", "02/01/1900", "31/12/2099"}},
        KeptUpToDateCase{"sparseAmounts", Saldo, kSaldo, {"", "0", "-0,01", "99999999,99", "-99999999,99"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A column whose distinct values grow past what a byte a row tells apart
// (254) and shrink back below it: after every change the list, and the
// order a sort by the column gives, are those of a view made afresh.
TEST(DropDownManyValues, listsAndSortsAsAfreshWhileTheValuesGrowPastAByteAndShrinkBack)
{
    FilterRegister reg;
    GridView view{reg.source, columns()};
    FilterState state{view};
    // The kept view is sorted by Descr from the start, so every change must also keep its row
    // order right.
    view.clickHeader(Descr, GridView::ClickModifier::None);
    const auto listed = [](FilterState& s) {
        ColumnDropDown d(s, Descr);
        std::string out;
        for (std::size_t i = 0; i < d.count(); ++i) out += d.text(i) + "|";
        return out;
    };
    // Builds a view and state afresh, sorted the same way, and compares both the lists and the row
    // order. It then clicks the kept view's header twice and compares the row order again. The
    // ASSERTs return only from the lambda, hence the HasFatalFailure check in the loop.
    const auto check = [&](int step) {
        GridView fresh{reg.source, columns()};
        FilterState freshState{fresh};
        fresh.clickHeader(Descr, GridView::ClickModifier::None);
        ASSERT_EQ(listed(state), listed(freshState)) << "after step " << step;
        // Kept in order row by row, then sorted again from the ranks the list keeps, both ways.
        ASSERT_EQ(view.shownRows(), fresh.shownRows()) << "after step " << step;
        view.clickHeader(Descr, GridView::ClickModifier::None);
        view.clickHeader(Descr, GridView::ClickModifier::None);
        ASSERT_EQ(view.shownRows(), fresh.shownRows()) << "after step " << step;
    };
    std::mt19937 random(36);
    // At most 1000 distinct texts, "v0" to "v999".
    const auto text = [&] { return "v" + std::to_string(random() % 1000); };
    listed(state);
    std::size_t most = 0;
    for (int step = 0; step < 900; ++step) {
        const unsigned what = random() % 10;
        // In the first 500 steps, eight in ten add, one edits and one deletes. After that, one
        // adds, two edit and seven delete, so the distinct values first climb past 254 and then
        // fall back. An edit clears the field one time in eight.
        const bool growing = step < 500;
        if (what < (growing ? 8u : 1u)) {
            reg.add({"01/02/2027", text().c_str(), "", "", "", "", "", "", ""});
        } else if (what < (growing ? 9u : 3u) && reg.table.recordCount() > 0) {
            const RowId row = reg.table.rowAt(random() % reg.table.recordCount());
            const std::string value = random() % 8 ? text() : "";
            reg.edit(row, kDescrizione, value.c_str());
        } else if (reg.table.recordCount() > 0) {
            reg.table.moveTo(random() % reg.table.recordCount());
            reg.table.deleteCurrent();
        }
        // Every 25th step, starting at step 24.
        if (step % 25 == 24) check(step);
        if (HasFatalFailure()) return;
        // The largest count seen so far, fixed entries included.
        most = std::max(most, ColumnDropDown(state, Descr).count());
    }
    // Above 260 shows the values went past what a byte tells apart, and below 250 at the end shows
    // they came back under it.
    EXPECT_GT(most, 260u);
    EXPECT_LT(ColumnDropDown(state, Descr).count(), 250u);
}

TEST_F(FilterDropDown, filtersByChoicesCombiningColumnsWithAnd)
{
    // Rows 0 and 3 are those whose S is "S"; the Attivo footer then sums only them.
    choose(S, "S");
    EXPECT_EQ(shown(), "03");
    EXPECT_EQ(state.text(), "(S e' uguale a S)");
    EXPECT_EQ(view.footerText(Attivo), "100,00");

    choose(DScad, "14/12/2026");
    // Only row 3 meets both conditions.
    EXPECT_EQ(shown(), "3");
    // A new choice replaces the column's condition and keeps its place.
    choose(S, "(NonVuoti)");
    EXPECT_EQ(shown(), "3");
    EXPECT_EQ(state.text(), "(S non e' vuoto) AND (D.Scad. e' uguale a 14/12/2026)");
    // "(Tutti)" drops the column's condition, and the S condition alone shows rows 0, 1, 3 and 4.
    choose(DScad, "(Tutti)");
    EXPECT_EQ(shown(), "0134");
    choose(S, "(Vuoti)");
    EXPECT_EQ(shown(), "25");
    // Nothing passes: no rows and an empty footer, while the filter stays.
    choose(Descr, "Affitto");
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(view.footerText(Attivo), "");
    EXPECT_TRUE(state.exists());
    choose(S, "(Tutti)");
    choose(Descr, "(Tutti)");
    // With every column back at "(Tutti)" no filter is left, and all six rows show again.
    EXPECT_FALSE(state.exists());
    EXPECT_EQ(shown(), "012345");
}

TEST_F(FilterDropDown, offersTheColumnsLastFiveChoicesAndMarksTheCurrentOne)
{
    // Six choices with 10/12/2026 twice make five distinct ones. The recent part holds all five,
    // newest first, with the repeated date moved to the front.
    for (const char* v : {"30/11/2026", "10/12/2026", "11/12/2026", "14/12/2026", "05/01/2027", "10/12/2026"})
        choose(DScad, v);
    ColumnDropDown d(state, DScad);
    EXPECT_EQ(entries(DScad), "(Tutti)|(Personalizza...)|10/12/2026|05/01/2027|14/12/2026|11/12/2026|30/11/2026|"
                              "30/11/2026|10/12/2026|11/12/2026|14/12/2026|05/01/2027|06/01/2027|");
    // Entries 0 and 1 are fixed, 2 to 6 are the recent choices and values start at 7; DScad has no
    // "(Vuoti)" because every row has a date.
    EXPECT_EQ(d.lastRecentIndex(), 6u);
    // The current mark is on the value entry, of kind Value, not on the recent entry with the same
    // text.
    EXPECT_EQ(d.text(d.currentIndex()), "10/12/2026");
    EXPECT_EQ(d.kind(d.currentIndex()), ColumnDropDown::Kind::Value);
    EXPECT_FALSE(d.choose(1));  // "(Personalizza...)" is the dialog's business
    // Index 4 is the third recent choice, 14/12/2026, which earlier passed only row 3.
    d.choose(4);                // a recent choice
    EXPECT_EQ(shown(), "3");
}

TEST_F(FilterDropDown, switchesOffWithoutRemovingAndRemembersTheLastTenFilters)
{
    choose(S, "S");
    // Switched off, the filter shows every row but keeps its conditions and its text.
    state.setActive(false);
    EXPECT_EQ(shown(), "012345");
    EXPECT_TRUE(state.exists());
    EXPECT_EQ(state.text(), "(S e' uguale a S)");
    state.setActive(true);
    EXPECT_EQ(shown(), "03");

    // Every choice makes a new filter, thirteen here, more than the recent list holds, so the list
    // must stop at kRecentFilters.
    for (const char* v : {"-50,00", "-20,00", "0,00", "100,00", "1000,00", "(Vuoti)", "(NonVuoti)"}) choose(Saldo, v);
    for (const char* v : {"30/11/2026", "10/12/2026", "14/12/2026", "(Tutti)"}) choose(DScad, v);
    for (const char* v : {"0,00", "(Tutti)"}) choose(Saldo, v);
    ASSERT_EQ(state.recentFilters().size(), FilterState::kRecentFilters);
    // The last "(Tutti)" on Saldo leaves only the S condition, the filter current at the start.
    EXPECT_EQ(state.text(), "(S e' uguale a S)");
    // Newest first, each once: the last (S = S) moved to the front.
    EXPECT_EQ(state.recentFilters()[0], state.filter());
    // clear removes the current filter but keeps the recent ones.
    state.clear();
    EXPECT_FALSE(state.exists());
    EXPECT_EQ(state.text(), "");
    // Entry 1 is the filter before the last: S together with SALDO equal to 0,00.
    state.setFilter(state.recentFilters()[1]);
    EXPECT_EQ(state.text(), "(S e' uguale a S) AND (SALDO e' uguale a 0,00)");
}

TEST_F(FilterDropDown, addsAColumnConditionBesideABuilderTreeThatIsNotAnAndGroup)
{
    // The OR root passes rows where S is blank or Saldo is below 0.
    state.setFilter(group(B::Or, {cond(S, Op::Blank), cond(Saldo, Op::Less, {"0"})}));
    EXPECT_EQ(shown(), "1235");
    // The choice cannot join the OR, so the root becomes an AND of the old tree and the new
    // condition.
    choose(Descr, "Fattura Rossi");
    EXPECT_EQ(shown(), "2");
    EXPECT_EQ(state.text(), "((S e' vuoto) OR (SALDO e' minore di 0,00)) AND (Descrizione e' uguale a Fattura Rossi)");
    EXPECT_EQ(state.columnCondition(Descr), cond(Descr, Op::Equal, {"Fattura Rossi"}));
    // S's condition sits inside the OR, so it is not taken as that column's condition.
    EXPECT_EQ(state.columnCondition(S), std::nullopt);
}

} // namespace

namespace {

TEST_F(FilterDropDown, takesTheColumnsConditionOutOfABuilderTreeAndReplacesIt)
{
    struct Case {
        const char* name;
        FilterNode tree;
        int column;
        const char* choice;
        const char* text;
        const char* shown;
    };
    const FilterNode orRoot = group(B::Or, {cond(S, Op::Blank), cond(Saldo, Op::Less, {"0"})});
    // "(Tutti)" takes the column's condition out of the tree, even when it is nested. A choice on
    // an OR root removes the column's old condition and joins the new one with AND. A negated
    // group keeps its "not" even with one condition left.
    const Case cases[] = {
        {"(Tutti) on a column of an OR root", orRoot, S, "(Tutti)", "(SALDO e' minore di 0,00)", "13"},
        {"(Tutti) on the other column", orRoot, Saldo, "(Tutti)", "(S e' vuoto)", "25"},
        {"a choice replaces the column's condition in an OR root", orRoot, S, "S",
         "(SALDO e' minore di 0,00) AND (S e' uguale a S)", "3"},
        {"(Tutti) inside a sub-group of an AND root",
         group(B::And, {group(B::Or, {cond(S, Op::Blank), cond(Saldo, Op::Less, {"0"})}), cond(DScad, Op::Less, {"01/01/2027"})}),
         S, "(Tutti)", "(SALDO e' minore di 0,00) AND (D.Scad. e' minore di 01/01/2027)", "13"},
        {"a negated group keeps its word", group(B::NotOr, {cond(S, Op::Blank), cond(Saldo, Op::Less, {"0"})}), S,
         "(Tutti)", "not ((SALDO e' minore di 0,00))", "0245"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.setFilter(c.tree);
        choose(c.column, c.choice);
        EXPECT_EQ(state.text(), c.text);
        EXPECT_EQ(shown(), c.shown);
        // The column holds a condition exactly when the choice was not "(Tutti)".
        EXPECT_EQ(state.columnCondition(c.column).has_value(), std::string(c.choice) != "(Tutti)");
    }
}

} // namespace
