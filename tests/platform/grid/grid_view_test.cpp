/*
 * Checks the grid view a register table feeds: how it sorts, groups, filters, sums, focuses,
 * deletes, copies and sizes its columns. Each test builds a Register, lays a GridView over its
 * source with the shared column set, changes the view or the table, and compares the view's text
 * from flatten, its focus or its widths with fixed expectations. Changes made on the table, such
 * as posts, deletes, cursor moves or an append not yet posted, must show up in the view without a
 * call on it. The randomized tests rebuild a second view after every change and require both to
 * print the same.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>

#include "grid_test_table.h"

namespace gridtest {
namespace {

using CM = GridView::ClickModifier;

// Four rows: two on 1 June that differ only in the case of their
// description and share a key, one on 15 June without a balance, one on
// 30 June. Posting puts a row ahead of the rows of its date, so the table
// order is B, A, C, D.
struct FourRows : Register {
    RowId a = add({"01/06/2005", "Affitto", "", "10", "100", "100", "0", "100", "S", "050601000000"});
    RowId b = add({"01/06/2005", "affitto", "", "9", "", "0", "50", "-50", " ", "050601000000"});
    RowId c = add({"15/06/2005", "Luce", "", "2", "", "20,5", "0", "", " ", "050615000000"});
    RowId d = add({"30/06/2005", "Gas", "", "", "30,25", "0", "30,25", "-30,25", "S", "050630000000"});
};

// Sum of the four rows: ATTIVO 100 + 20,50 = 120,50, PASSIVO 50 + 30,25 = 80,25, SALDO 100 - 50 -
// 30,25 = 19,75, since C's empty balance adds nothing.
constexpr const char* kTotal = "TOTAL ATTIVO=120,50 PASSIVO=80,25 SALDO=19,75\n";

// One case of the layout table: a name for the trace, the steps that arrange a fresh view, and the
// lines flatten must give before the footer.
struct Arrangement {
    const char* name;
    void (*arrange)(GridView&);
    const char* lines;  // the total line follows unless given
    // Cases given with three values keep this default, so only those whose filter or column order
    // changes the footer spell it out.
    const char* total = kTotal;
};

// Every case starts from new FourRows and a new view, so no case depends on the sorting, grouping
// or expansion another left behind.
const Arrangement kArrangements[] = {
    {"table order", [](GridView&) {},
     "01/06/2005|affitto|9|||0,00|50,00|-50,00| \n"
     "01/06/2005|Affitto|10||100,00|100,00|0,00|100,00|S\n"
     "15/06/2005|Luce|2|||20,50|0,00|| \n"
     "30/06/2005|Gas|||30,25|0,00|30,25|-30,25|S\n"},
    {"N.Doc. by character code: no value, 10, 2, 9", [](GridView& v) { v.clickHeader(NDoc, CM::None); },
     "30/06/2005|Gas|||30,25|0,00|30,25|-30,25|S\n"
     "01/06/2005|Affitto|10||100,00|100,00|0,00|100,00|S\n"
     "15/06/2005|Luce|2|||20,50|0,00|| \n"
     "01/06/2005|affitto|9|||0,00|50,00|-50,00| \n"},
    {"Descrizione case-sensitive, upper case first", [](GridView& v) { v.clickHeader(Descr, CM::None); },
     "01/06/2005|Affitto|10||100,00|100,00|0,00|100,00|S\n"
     "30/06/2005|Gas|||30,25|0,00|30,25|-30,25|S\n"
     "15/06/2005|Luce|2|||20,50|0,00|| \n"
     "01/06/2005|affitto|9|||0,00|50,00|-50,00| \n"},
    {"PASSIVO ascending, ties in table order", [](GridView& v) { v.clickHeader(Passivo, CM::None); },
     "01/06/2005|Affitto|10||100,00|100,00|0,00|100,00|S\n"
     "15/06/2005|Luce|2|||20,50|0,00|| \n"
     "30/06/2005|Gas|||30,25|0,00|30,25|-30,25|S\n"
     "01/06/2005|affitto|9|||0,00|50,00|-50,00| \n"},
    {"PASSIVO clicked twice: descending, ties still in table order",
     [](GridView& v) {
         // A second plain click on the same header turns the sort the other way.
         v.clickHeader(Passivo, CM::None);
         v.clickHeader(Passivo, CM::None);
     },
     "01/06/2005|affitto|9|||0,00|50,00|-50,00| \n"
     "30/06/2005|Gas|||30,25|0,00|30,25|-30,25|S\n"
     "01/06/2005|Affitto|10||100,00|100,00|0,00|100,00|S\n"
     "15/06/2005|Luce|2|||20,50|0,00|| \n"},
    {"PASSIVO three clicks then Ctrl+click: table order again",
     [](GridView& v) {
         // The Ctrl+click is what the expected lines check: after it the rows come back in table
         // order, B, A, C, D.
         for (int i = 0; i < 3; ++i) v.clickHeader(Passivo, CM::None);
         v.clickHeader(Passivo, CM::Ctrl);
     },
     "01/06/2005|affitto|9|||0,00|50,00|-50,00| \n"
     "01/06/2005|Affitto|10||100,00|100,00|0,00|100,00|S\n"
     "15/06/2005|Luce|2|||20,50|0,00|| \n"
     "30/06/2005|Gas|||30,25|0,00|30,25|-30,25|S\n"},
    {"S then Shift+click Descrizione",
     [](GridView& v) {
         // The Shift+click adds Descrizione as a second key: the blank-S rows sort Luce before
         // affitto, since upper case comes first, then the S rows Affitto before Gas.
         v.clickHeader(S, CM::None);
         v.clickHeader(Descr, CM::Shift);
     },
     "15/06/2005|Luce|2|||20,50|0,00|| \n"
     "01/06/2005|affitto|9|||0,00|50,00|-50,00| \n"
     "01/06/2005|Affitto|10||100,00|100,00|0,00|100,00|S\n"
     "30/06/2005|Gas|||30,25|0,00|30,25|-30,25|S\n"},
    {"a plain click drops the other sort columns; no balance first",
     [](GridView& v) {
         // The plain click on SALDO clears both earlier keys; ascending order then runs empty,
         // -50, -30,25, 100.
         v.clickHeader(S, CM::None);
         v.clickHeader(Descr, CM::Shift);
         v.clickHeader(Saldo, CM::None);
     },
     "15/06/2005|Luce|2|||20,50|0,00|| \n"
     "01/06/2005|affitto|9|||0,00|50,00|-50,00| \n"
     "30/06/2005|Gas|||30,25|0,00|30,25|-30,25|S\n"
     "01/06/2005|Affitto|10||100,00|100,00|0,00|100,00|S\n"},
    {"grouped by D.Scad.: collapsed, each group row followed by its sums",
     [](GridView& v) { v.groupBy(DScad, 0); },
     "+ D.Scad. : 01/06/2005\n"
     "= ATTIVO=100,00 PASSIVO=50,00 SALDO=50,00\n"
     "+ D.Scad. : 15/06/2005\n"
     "= ATTIVO=20,50 PASSIVO=0,00 SALDO=\n"
     "+ D.Scad. : 30/06/2005\n"
     "= ATTIVO=0,00 PASSIVO=30,25 SALDO=-30,25\n"},
    {"grouped by D.Scad. after sorting it descending, first group expanded",
     [](GridView& v) {
         v.clickHeader(DScad, CM::None);
         v.clickHeader(DScad, CM::None);
         v.groupBy(DScad, 0);
         v.setExpanded(0, true);
     },
     "- D.Scad. : 30/06/2005\n"
     "  Gas|||30,25|0,00|30,25|-30,25|S\n"
     "= ATTIVO=0,00 PASSIVO=30,25 SALDO=-30,25\n"
     "+ D.Scad. : 15/06/2005\n"
     "= ATTIVO=20,50 PASSIVO=0,00 SALDO=\n"
     "+ D.Scad. : 01/06/2005\n"
     "= ATTIVO=100,00 PASSIVO=50,00 SALDO=50,00\n"},
    {"a click on the grouped column in the box reverses its groups, rows sorted within",
     [](GridView& v) {
         // The click on Descrizione sorts the rows inside each group (Affitto before affitto),
         // while reverseGroupOrder flips only the order of the D.Scad. groups.
         v.groupBy(DScad, 0);
         v.clickHeader(Descr, CM::None);
         v.reverseGroupOrder(DScad);
         v.expandAll();
     },
     "- D.Scad. : 30/06/2005\n"
     "  Gas|||30,25|0,00|30,25|-30,25|S\n"
     "= ATTIVO=0,00 PASSIVO=30,25 SALDO=-30,25\n"
     "- D.Scad. : 15/06/2005\n"
     "  Luce|2|||20,50|0,00|| \n"
     "= ATTIVO=20,50 PASSIVO=0,00 SALDO=\n"
     "- D.Scad. : 01/06/2005\n"
     "  Affitto|10||100,00|100,00|0,00|100,00|S\n"
     "  affitto|9|||0,00|50,00|-50,00| \n"
     "= ATTIVO=100,00 PASSIVO=50,00 SALDO=50,00\n"},
    {"grouped by S then T.Doc.: sums in the S footers only, inner footers first",
     [](GridView& v) {
         // Both grouped columns leave the data lines. The expected lines show sums only in the
         // outer S footers: blank S gives ATTIVO 0 + 20,50 and SALDO -50 with Luce's balance
         // empty; S gives SALDO 100 - 30,25 = 69,75.
         v.groupBy(S, 0);
         v.groupBy(TDoc, 1);
         v.expandAll();
     },
     "- S :  \n"
     "  - T.Doc. : \n"
     "    01/06/2005|affitto|9||0,00|50,00|-50,00\n"
     "    15/06/2005|Luce|2||20,50|0,00|\n"
     "  = ATTIVO= PASSIVO= SALDO=\n"
     "= ATTIVO=20,50 PASSIVO=50,00 SALDO=-50,00\n"
     "- S : S\n"
     "  - T.Doc. : 30,25\n"
     "    30/06/2005|Gas|||0,00|30,25|-30,25\n"
     "  = ATTIVO= PASSIVO= SALDO=\n"
     "  - T.Doc. : 100,00\n"
     "    01/06/2005|Affitto|10||100,00|0,00|100,00\n"
     "  = ATTIVO= PASSIVO= SALDO=\n"
     "= ATTIVO=100,00 PASSIVO=30,25 SALDO=69,75\n"},
    {"grouped by Descrizione: Affitto and affitto are two groups",
     [](GridView& v) { v.groupBy(Descr, 0); },
     "+ Descrizione : Affitto\n"
     "= ATTIVO=100,00 PASSIVO=0,00 SALDO=100,00\n"
     "+ Descrizione : Gas\n"
     "= ATTIVO=0,00 PASSIVO=30,25 SALDO=-30,25\n"
     "+ Descrizione : Luce\n"
     "= ATTIVO=20,50 PASSIVO=0,00 SALDO=\n"
     "+ Descrizione : affitto\n"
     "= ATTIVO=0,00 PASSIVO=50,00 SALDO=-50,00\n"},
    {"a column dragged back from the box shows again and keeps its sorting",
     [](GridView& v) {
         // Grouping sorts by PASSIVO; ungrouping puts the column back at position 0, and the rows
         // keep that ascending order. The footer then lists PASSIVO first, in the order the
         // columns show.
         v.groupBy(Passivo, 0);
         v.ungroup(Passivo, 0);
     },
     "0,00|01/06/2005|Affitto|10||100,00|100,00|100,00|S\n"
     "0,00|15/06/2005|Luce|2|||20,50|| \n"
     "30,25|30/06/2005|Gas|||30,25|0,00|-30,25|S\n"
     "50,00|01/06/2005|affitto|9|||0,00|-50,00| \n",
     "TOTAL PASSIVO=80,25 ATTIVO=120,50 SALDO=19,75\n"},
    {"a moved column", [](GridView& v) { v.moveColumn(S, 0); },
     " |01/06/2005|affitto|9|||0,00|50,00|-50,00\n"
     "S|01/06/2005|Affitto|10||100,00|100,00|0,00|100,00\n"
     " |15/06/2005|Luce|2|||20,50|0,00|\n"
     "S|30/06/2005|Gas|||30,25|0,00|30,25|-30,25\n"},
    {"a filter that keeps the settled rows", [](GridView& v) {
         // Only A and D pass, so the footer becomes 100,00, 30,25 and 100 - 30,25 = 69,75.
         v.setFilter([](const MemTable& t, RowId r) { return t.textValue(r, kSettled) == "S"; });
     },
     "01/06/2005|Affitto|10||100,00|100,00|0,00|100,00|S\n"
     "30/06/2005|Gas|||30,25|0,00|30,25|-30,25|S\n",
     "TOTAL ATTIVO=100,00 PASSIVO=30,25 SALDO=69,75\n"},
    {"a filter that keeps no row: no lines, empty footer",
     [](GridView& v) { v.setFilter([](const MemTable&, RowId) { return false; }); }, "",
     "TOTAL ATTIVO= PASSIVO= SALDO=\n"},
};

// Prints every case of the table on its own register; the trace names the case that failed.
TEST(GridViewArrangements, displaysEachArrangementLineForLine)
{
    for (const Arrangement& a : kArrangements) {
        SCOPED_TRACE(a.name);
        FourRows reg;
        GridView view(reg.source, columns());
        a.arrange(view);
        EXPECT_EQ(flatten(view), std::string(a.lines) + a.total);
    }
}

// A grouped view over no rows must give only the empty footer, no focus, empty copy text, and a
// delete that changes nothing and throws nothing.
TEST(GridViewArrangements, showsNothingButAnEmptyFooterForAnEmptyTable)
{
    Register reg;
    GridView view(reg.source, columns());
    view.groupBy(DScad, 0);
    EXPECT_EQ(flatten(view), "TOTAL ATTIVO= PASSIVO= SALDO=\n");
    EXPECT_EQ(view.focusedLine(), kNoPosition);
    EXPECT_EQ(view.copyText(), "");
    view.deleteFocused();  // nothing to delete, nothing thrown
}

// Descriptions compare by their bytes: upper case before lower case, and the byte above 0x7F after
// all letters.
TEST(GridViewArrangements, sortsAccentedLettersAfterEveryUnaccentedOne)
{
    Register reg;
    // The escape is a single byte, so this case does not depend on the source file's encoding.
    for (const char* d : {"\xE0 conto", "zeta", "Zeta", "alfa"})  // "à conto"
        reg.add({"01/06/2005", d, "", "", "", "", "", "", "", ""});
    GridView view(reg.source, columns());
    view.clickHeader(Descr, GridView::ClickModifier::None);
    std::string order;
    // Reads the Descrizione cell of every data line in the order the view shows them.
    for (std::size_t i = 0; i < view.lineCount(); ++i) order += view.cellText(view.line(i).row, Descr) + ";";
    EXPECT_EQ(order, "Zeta;alfa;zeta;\xE0 conto;");
}

// ---- Following the table ----------------------------------------------------

// Random rows over few values, so that groups fill, empty and repeat.
struct RandomRegister : Register {
    // A fixed seed gives every run the same sequence of rows and steps, so a failing step number
    // can be replayed.
    std::mt19937 rng{12345};
    std::vector<RowId> rows;

    // Returns one of the choices, each equally likely, drawn from the register's generator.
    std::string pick(std::initializer_list<const char*> choices)
    {
        auto it = choices.begin();
        std::advance(it, std::uniform_int_distribution<int>(0, static_cast<int>(choices.size()) - 1)(rng));
        return *it;
    }
    void randomValues()
    {
        // An empty choice clears the field, so the rows also carry no-value cells and the groups
        // of no value.
        auto set = [&](int f, const std::string& v) {
            // The values are drawn independently, so SALDO is not derived from ATTIVO and PASSIVO
            // here.
            if (v.empty()) table.field(f).clear();
            else table.field(f).setAsString(v);
        };
        set(kDScadenza, pick({"01/06/2005", "02/06/2005", "03/06/2005", ""}));
        set(kDescrizione, pick({"Affitto", "affitto", "Luce", ""}));
        set(kNDocumento, pick({"9", "10", ""}));
        set(kTDocumento, pick({"1", "2", ""}));
        set(kAttivo, pick({"0", "10,5", "100", ""}));
        set(kPassivo, pick({"0", "7,25", ""}));
        set(kSaldo, pick({"3", "-7,25", ""}));
        set(kSettled, pick({"S", " ", ""}));
    }
    // Posts the row, then records the table's current row; rows thus lists every live row.
    RowId addRandom()
    {
        table.append();
        randomValues();
        table.post();
        rows.push_back(table.currentRow());
        return rows.back();
    }
    // Needs at least one row in rows; the following test adds a row whenever fewer than five
    // remain.
    void editRandom()
    {
        table.moveToRow(rows[std::uniform_int_distribution<std::size_t>(0, rows.size() - 1)(rng)]);
        table.edit();
        randomValues();
        table.post();
    }
    // Removes the same entry from rows so that later edits and deletes never reach a deleted row.
    void deleteRandom()
    {
        std::size_t i = std::uniform_int_distribution<std::size_t>(0, rows.size() - 1)(rng);
        table.moveToRow(rows[i]);
        table.deleteCurrent();
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
    }
};

// Setting the filter lays the whole view out again.
void setFilter(GridView& view, bool filtered)
{
    // Hides the rows with N.Doc. 9; the empty function is passed when unfiltered.
    if (filtered) view.setFilter([](const MemTable& t, RowId r) { return t.textValue(r, kNDocumento) != "9"; });
    else view.setFilter({});
}

// Applies the same two-level grouping, sorting and filter to any view, so the followed view and a
// fresh one are arranged alike. The filter comes last, after grouping and sorting.
void arrangeLike(GridView& view, bool filtered)
{
    view.groupBy(S, 0);
    view.groupBy(DScad, 1);
    view.clickHeader(Passivo, CM::None);
    view.clickHeader(Descr, CM::Shift);
    view.clickHeader(Descr, CM::Shift);
    setFilter(view, filtered);
}

// Each of the four runs does 300 random adds, edits and deletes over at least 30 rows and checks
// the view after every step.
TEST(GridViewFollowing, showsAfterEachChangeWhatAFreshViewShows)
{
    // Followed row by row, and laid out again after every change from what
    // the view kept of the rows (the ranks of the texts, the summed values).
    for (const auto& [filtered, laidOutAgain] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(filtered ? "filtered" : "unfiltered");
        SCOPED_TRACE(laidOutAgain ? "laid out again" : "followed");
        RandomRegister reg;
        for (int i = 0; i < 30; ++i) reg.addRandom();
        GridView view(reg.source, columns());
        arrangeLike(view, filtered);
        for (int step = 0; step < 300; ++step) {
            int what = std::uniform_int_distribution<int>(0, 2)(reg.rng);
            // Adding while fewer than five rows remain keeps rows non-empty for editRandom and
            // deleteRandom.
            if (what == 0 || reg.rows.size() < 5) reg.addRandom();
            else if (what == 1) reg.editRandom();
            else reg.deleteRandom();
            // In this mode setting the filter again rebuilds the layout from the ranks and sums
            // the view kept, instead of following the single change.
            if (laidOutAgain) setFilter(view, filtered);

            // Built after the step from the same source, so it shows only what the table now
            // holds.
            GridView fresh(reg.source, columns());
            arrangeLike(fresh, filtered);
            SCOPED_TRACE(step);
            // Collapsed, the comparison covers group rows and sums; expanded, every data row.
            // Setting both states on both views keeps earlier expansion out of the result.
            fresh.collapseAll();
            view.collapseAll();
            ASSERT_EQ(flatten(view), flatten(fresh));
            fresh.expandAll();
            view.expandAll();
            ASSERT_EQ(flatten(view), flatten(fresh));
            // When the table's current row is shown, the focused line must be that row; when the
            // filter hides it, no line is focused.
            const auto& shown = view.shownRows();
            if (std::find(shown.begin(), shown.end(), reg.table.currentRow()) != shown.end())
                ASSERT_EQ(view.line(view.focusedLine()).row, reg.table.currentRow());
            else
                ASSERT_EQ(view.focusedLine(), kNoPosition) << "a current row the filter hides shows no focus";
        }
    }
}

// Expansion is kept by group value: emptying the 15/06 group and filling it again later shows it
// expanded.
TEST(GridViewFollowing, remembersExpandedGroupsByValueWhileTheTableChanges)
{
    FourRows reg;
    GridView view(reg.source, columns());
    view.groupBy(DScad, 0);
    view.setExpanded(2, true);  // 15/06/2005
    reg.table.moveToRow(reg.c);
    reg.table.deleteCurrent();
    // With C deleted two groups remain, a group row and a footer each.
    EXPECT_EQ(view.lineCount(), 4u);
    // Acqua brings back the 15/06 group, which opens again; Tassa makes a new group, which starts
    // collapsed.
    reg.add({"15/06/2005", "Acqua", "", "", "", "5", "0", "5", " ", "x"});
    reg.add({"10/06/2005", "Tassa", "", "", "", "0", "1", "-1", " ", "y"});
    // Totals: ATTIVO 100 + 5 = 105, PASSIVO 50 + 1 + 30,25 = 81,25, SALDO 50 - 1 + 5 - 30,25 =
    // 23,75.
    EXPECT_EQ(flatten(view),
              "+ D.Scad. : 01/06/2005\n"
              "= ATTIVO=100,00 PASSIVO=50,00 SALDO=50,00\n"
              "+ D.Scad. : 10/06/2005\n"
              "= ATTIVO=0,00 PASSIVO=1,00 SALDO=-1,00\n"
              "- D.Scad. : 15/06/2005\n"
              "  Acqua||||5,00|0,00|5,00| \n"
              "= ATTIVO=5,00 PASSIVO=0,00 SALDO=5,00\n"
              "+ D.Scad. : 30/06/2005\n"
              "= ATTIVO=0,00 PASSIVO=30,25 SALDO=-30,25\n"
              "TOTAL ATTIVO=105,00 PASSIVO=81,25 SALDO=23,75\n");
    // Four outer groups, each a group row and a footer, give eight lines once the expansion is
    // dropped.
    view.groupBy(Descr, 1);  // a new grouping: collapsed again
    EXPECT_EQ(view.lineCount(), 8u);
}

// ---- Invariants ---------------------------------------------------------------

double amount(const std::string& text)
{
    // Turns the grid's decimal comma into a point for strtod; an empty sum counts as 0.
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.');
    return t.empty() ? 0 : std::strtod(t.c_str(), nullptr);
}

// Over 200 random rows, the level-0 group footers of each sum column must add up to the grand
// footer, to within half a cent.
TEST(GridViewInvariants, addsTheOuterGroupSumsUpToTheFooter)
{
    RandomRegister reg;
    for (int i = 0; i < 200; ++i) reg.addRandom();
    for (int column : {DScad, Descr, NDoc, DDoc, S}) {
        SCOPED_TRACE(column);
        GridView view(reg.source, columns());
        view.groupBy(column, 0);
        // The inner level is S, or Descrizione when S is already the outer one.
        view.groupBy(column == S ? Descr : S, 1);
        for (int sum : {Attivo, Passivo, Saldo}) {
            double total = 0;
            for (std::size_t i = 0; i < view.lineCount(); ++i) {
                Line l = view.line(i);
                if (l.kind == LineKind::GroupFooter && l.level == 0) total += amount(view.groupFooterText(l, sum));
            }
            EXPECT_NEAR(total, amount(view.footerText(sum)), 0.005);
        }
    }
}

TEST(GridViewInvariants, keepsTheFocusedRowThroughSortingAndGrouping)
{
    RandomRegister reg;
    for (int i = 0; i < 50; ++i) reg.addRandom();
    // Row 17 is an arbitrary row of the 50; the lambda finds its line in the unsorted, ungrouped
    // view.
    const RowId focused = reg.rows[17];
    GridView view(reg.source, columns());
    view.focusLine([&] {
        for (std::size_t i = 0; i < view.lineCount(); ++i)
            if (view.line(i).row == focused) return i;
        return kNoPosition;
    }());
    // Focusing a data line moves the table cursor to its row.
    ASSERT_EQ(reg.table.currentRow(), focused);

    view.clickHeader(Descr, CM::None);
    EXPECT_EQ(view.line(view.focusedLine()).row, focused);
    view.clickHeader(Attivo, CM::Shift);
    EXPECT_EQ(view.line(view.focusedLine()).row, focused);

    // Collapsed groups hide the row, so focus shows on its group row while the table's cursor
    // stays on the row.
    view.groupBy(DScad, 0);
    Line groupLine = view.line(view.focusedLine());
    EXPECT_EQ(groupLine.kind, LineKind::Group) << "a collapsed group shows the focus on its group row";
    EXPECT_EQ(view.groupText(groupLine), "D.Scad. : " + reg.table.displayText(focused, kDScadenza));
    EXPECT_EQ(reg.table.currentRow(), focused) << "the table's current row stays";
    view.expandAll();
    EXPECT_EQ(view.line(view.focusedLine()).row, focused);
    view.ungroup(DScad, 0);
    EXPECT_EQ(view.line(view.focusedLine()).row, focused);
}

TEST(GridViewFocus, followsTheTablesCurrentRowBothWays)
{
    FourRows reg;
    GridView view(reg.source, columns());
    view.clickHeader(Descr, CM::None);  // A, D, C, B
    unsigned told = 0;
    // The view ORs every notification into told so the test can look for the focus bit.
    view.changed = [&](unsigned what) { told |= what; };

    reg.table.moveToRow(reg.c);
    EXPECT_EQ(view.focusedLine(), 2u);
    EXPECT_TRUE(told & GridView::FocusChanged);

    view.focusLine(3);
    EXPECT_EQ(reg.table.currentRow(), reg.b);

    // Grouped and collapsed, the lines are 01/06 group, footer, 15/06 group, footer, 30/06 group:
    // 2 and 4 are group rows, 3 a footer.
    view.groupBy(DScad, 0);
    view.focusLine(2);  // the group row of 15/06/2005
    EXPECT_EQ(view.line(view.focusedLine()).kind, LineKind::Group);
    EXPECT_EQ(reg.table.currentRow(), reg.b) << "a focused group row leaves the cursor";
    EXPECT_EQ(view.nextFocusableLine(2, 1), 4u) << "group footers take no focus";
    EXPECT_EQ(view.nextFocusableLine(4, -1), 2u);
}

// Table order B, A, C, D.
TEST(GridViewFocus, focusesTheNearestShownRowWhenTheFilterHidesTheCurrentOne)
{
    // Table order B, A, C, D.
    struct Case {
        const char* name;
        void (*arrange)(GridView&);
        const char* current;
        const char* hidden;     // the description the filter hides; "*": every row
        const char* focusedAfter;  // the current row's description after the filter
    };
    // When the current row is hidden, focus goes to the next shown row in display order, or to the
    // previous one when none follows; with every row hidden the table keeps its row.
    const Case cases[] = {
        {"the row that follows in display order", [](GridView&) {}, "Affitto", "Affitto", "Luce"},
        {"the previous one at the end", [](GridView&) {}, "Gas", "Gas", "Luce"},
        {"display order, not table order", [](GridView& v) { v.clickHeader(Descr, CM::None); }, "Gas", "Gas",
         "Luce"},
        {"sorted descending", [](GridView& v) { v.clickHeader(Descr, CM::None); v.clickHeader(Descr, CM::None); },
         "Luce", "Luce", "Gas"},
        {"grouped: the next group's row", [](GridView& v) { v.groupBy(DScad, 0); }, "Luce", "Luce", "Gas"},
        {"a shown current row stays", [](GridView&) {}, "Luce", "Gas", "Luce"},
        {"no row shown: the table's row stays", [](GridView&) {}, "Luce", "*", "Luce"},
    };
    // Each case selects the current row by its description, then sets the filter that decides what
    // happens to it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FourRows reg;
        GridView view(reg.source, columns());
        c.arrange(view);
        for (RowId r : {reg.a, reg.b, reg.c, reg.d})
            if (reg.table.textValue(r, kDescrizione) == c.current) reg.table.moveToRow(r);
        const std::string hidden = c.hidden;
        // The filter keeps every row whose description is not the hidden one; "*" keeps none.
        view.setFilter([hidden](const MemTable& t, RowId r) {
            return hidden != "*" && t.textValue(r, kDescrizione) != hidden;
        });
        EXPECT_EQ(reg.table.textValue(reg.table.currentRow(), kDescrizione), c.focusedAfter);
        if (hidden == "*") {
            EXPECT_EQ(view.focusedRow(), kNoRow);
            EXPECT_EQ(view.focusedLine(), kNoPosition);
        } else {
            EXPECT_EQ(view.focusedRow(), reg.table.currentRow()) << "the commands act on the row the grid focuses";
            EXPECT_NE(view.focusedLine(), kNoPosition);
        }
    }
}

// A row appended but not posted is shown at once, focused and grouped by its entered values, and
// cancelling removes it together with any group it made.
TEST(GridViewInsert, showsTheRowBeingEnteredInTheGroupItsValuesPutItIn)
{
    struct Case {
        const char* name;
        const char* due;  // "" for none
        bool bySettled;   // grouped by S, then D.Scad.
        const char* lines;
    };
    const Case cases[] = {
        {"a group that exists opens to show it after its rows", "15/06/2005", false,
         "+ D.Scad. : 01/06/2005\n"
         "= ATTIVO=100,00 PASSIVO=50,00 SALDO=50,00\n"
         "- D.Scad. : 15/06/2005\n"
         "  Luce|2|||20,50|0,00|| \n"
         "  Nuova||||||| \n"
         "= ATTIVO=20,50 PASSIVO=0,00 SALDO=\n"
         "+ D.Scad. : 30/06/2005\n"
         "= ATTIVO=0,00 PASSIVO=30,25 SALDO=-30,25\n"},
        {"a date of no group: a group row of its own where the date goes", "10/06/2005", false,
         "+ D.Scad. : 01/06/2005\n"
         "= ATTIVO=100,00 PASSIVO=50,00 SALDO=50,00\n"
         "- D.Scad. : 10/06/2005\n"
         "  Nuova||||||| \n"
         "= ATTIVO= PASSIVO= SALDO=\n"
         "+ D.Scad. : 15/06/2005\n"
         "= ATTIVO=20,50 PASSIVO=0,00 SALDO=\n"
         "+ D.Scad. : 30/06/2005\n"
         "= ATTIVO=0,00 PASSIVO=30,25 SALDO=-30,25\n"},
        {"after the last group", "31/12/2005", false,
         "+ D.Scad. : 01/06/2005\n"
         "= ATTIVO=100,00 PASSIVO=50,00 SALDO=50,00\n"
         "+ D.Scad. : 15/06/2005\n"
         "= ATTIVO=20,50 PASSIVO=0,00 SALDO=\n"
         "+ D.Scad. : 30/06/2005\n"
         "= ATTIVO=0,00 PASSIVO=30,25 SALDO=-30,25\n"
         "- D.Scad. : 31/12/2005\n"
         "  Nuova||||||| \n"
         "= ATTIVO= PASSIVO= SALDO=\n"},
        {"no due date yet: the group of no value, first", "", false,
         "- D.Scad. : \n"
         "  Nuova||||||| \n"
         "= ATTIVO= PASSIVO= SALDO=\n"
         "+ D.Scad. : 01/06/2005\n"
         "= ATTIVO=100,00 PASSIVO=50,00 SALDO=50,00\n"
         "+ D.Scad. : 15/06/2005\n"
         "= ATTIVO=20,50 PASSIVO=0,00 SALDO=\n"
         "+ D.Scad. : 30/06/2005\n"
         "= ATTIVO=0,00 PASSIVO=30,25 SALDO=-30,25\n"},
        {"two levels: the outer group opens, the inner one is new", "15/06/2005", true,
         "+ S :  \n"
         "= ATTIVO=20,50 PASSIVO=50,00 SALDO=-50,00\n"
         "- S : S\n"
         "  + D.Scad. : 01/06/2005\n"
         "  = ATTIVO=100,00 PASSIVO=0,00 SALDO=100,00\n"
         "  - D.Scad. : 15/06/2005\n"
         "    Nuova||||||\n"
         "  = ATTIVO= PASSIVO= SALDO=\n"
         "  + D.Scad. : 30/06/2005\n"
         "  = ATTIVO=0,00 PASSIVO=30,25 SALDO=-30,25\n"
         "= ATTIVO=100,00 PASSIVO=30,25 SALDO=69,75\n"},
    };
    // Each case starts from new FourRows and a new grouped view.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FourRows reg;
        GridView view(reg.source, columns());
        if (c.bySettled) view.groupBy(S, 0);
        view.groupBy(DScad, c.bySettled ? 1 : 0);
        // The row stays in entry: no post follows, and only cancel ends it.
        reg.table.append();
        if (*c.due) reg.table.field(kDScadenza).setAsString(c.due);
        reg.table.field(kDescrizione).setAsString("Nuova");
        // S is set to S in the two-level case, so the row goes in the S group.
        reg.table.field(kSettled).setAsString(c.bySettled ? "S" : " ");
        const std::string lines = flatten(view);
        // The text up to the TOTAL line is compared, so the footer is not part of each case.
        EXPECT_EQ(lines.substr(0, lines.rfind("TOTAL")), c.lines);
        const Line focused = view.line(view.focusedLine());
        EXPECT_EQ(focused.kind, LineKind::Data);
        // The row being entered has no row id yet, but cellText still returns what was typed in
        // it.
        EXPECT_EQ(focused.row, kNoRow) << "the row being entered is focused";
        EXPECT_EQ(view.cellText(focused.row, Descr), "Nuova");
        reg.table.cancel();
        EXPECT_EQ(flatten(view).find("Nuova"), std::string::npos) << "cancelled: the row and the groups it made go";
    }
}

// ---- Delete and copy ------------------------------------------------------------

TEST(GridViewDelete, deletesTheFocusedDataRowAndFollowsWithTheSums)
{
    FourRows reg;
    GridView view(reg.source, columns());
    view.focusLine(1);  // A
    view.deleteFocused();
    EXPECT_FALSE(reg.table.rowExists(reg.a));
    EXPECT_EQ(reg.table.recordCount(), 3u);
    EXPECT_EQ(view.footerText(Attivo), "20,50");
    EXPECT_EQ(view.line(view.focusedLine()).row, reg.c) << "the row that followed is current";
}

TEST(GridViewDelete, deletesTheRowsTheGroupShowsAndNoOther)
{
    // E is added after FourRows, so the register holds five rows.
    FourRows reg;
    // Shares its key with A and B but lies in another group.
    RowId e = reg.add({"15/06/2005", "Extra", "", "", "", "1", "0", "1", " ", "050601000000"});
    GridView view(reg.source, columns());
    // Hides B, so the 01/06 group shows A only.
    view.setFilter([](const MemTable& t, RowId r) { return t.textValue(r, kDescrizione) != "affitto"; });
    view.groupBy(DScad, 0);
    view.focusLine(0);  // 01/06/2005: A shows, B is filtered out
    // Deleting a focused group row deletes the rows that group shows: A only, from five rows to
    // four.
    view.deleteFocused();
    EXPECT_FALSE(reg.table.rowExists(reg.a));
    EXPECT_TRUE(reg.table.rowExists(reg.b)) << "a row the filter hides stays";
    EXPECT_TRUE(reg.table.rowExists(e)) << "a row of another group with the same key stays";
    EXPECT_EQ(reg.table.recordCount(), 4u);
    // The 15/06 group now holds C and E: ATTIVO 20,50 + 1 = 21,50, SALDO 1; total SALDO 1 - 30,25
    // = -29,25.
    EXPECT_EQ(flatten(view),
              "+ D.Scad. : 15/06/2005\n"
              "= ATTIVO=21,50 PASSIVO=0,00 SALDO=1,00\n"
              "+ D.Scad. : 30/06/2005\n"
              "= ATTIVO=0,00 PASSIVO=30,25 SALDO=-30,25\n"
              "TOTAL ATTIVO=21,50 PASSIVO=30,25 SALDO=-29,25\n");
}

// Copy text is the shown captions and the focused line, tab-separated, each line ending in CRLF.
TEST(GridViewCopy, copiesTheCaptionsAndTheFocusedLine)
{
    FourRows reg;
    GridView view(reg.source, columns());
    view.focusLine(2);
    EXPECT_EQ(view.copyText(),
              "D.Scad.\tDescrizione\tN.Doc.\tD.Doc.\tT.Doc.\tATTIVO\tPASSIVO\tSALDO\tS\r\n"
              "15/06/2005\tLuce\t2\t\t\t20,50\t0,00\t\t \r\n");
    view.groupBy(S, 0);
    view.focusLine(2);
    EXPECT_EQ(view.copyText(),
              "D.Scad.\tDescrizione\tN.Doc.\tD.Doc.\tT.Doc.\tATTIVO\tPASSIVO\tSALDO\r\n"
              "S : S\r\n");
}

// ---- Column widths --------------------------------------------------------------

int headerWidth(const GridView& view)
{
    int sum = 0;
    for (int c : view.headerColumns()) sum += view.columnWidth(c);
    return sum;
}

// The design widths add up to 784, so doubling the width doubles each column: 420 for Descrizione,
// 58 for S.
TEST(GridViewWidths, fillsTheWidthInProportionToTheDesignWidths)
{
    FourRows reg;
    GridView view(reg.source, columns());
    view.setAvailableWidth(784 * 2);  // twice the sum of the design widths
    EXPECT_EQ(headerWidth(view), 1568);
    EXPECT_EQ(view.columnWidth(Descr), 420);
    EXPECT_EQ(view.columnWidth(S), 58);
    // Descrizione leaves the header when grouped, and its share goes to the columns that remain.
    view.groupBy(Descr, 0);
    EXPECT_EQ(headerWidth(view), 1568) << "the others widen to fill the width";
    EXPECT_GT(view.columnWidth(DScad), 140);
}

// A resize takes its width from the columns after it, each down to kMinColumnWidth, and never from
// those before it.
TEST(GridViewWidths, letsTheFollowingColumnsTakeUpAResizeDownToTwentyPixels)
{
    FourRows reg;
    GridView view(reg.source, columns());
    view.setAvailableWidth(784);
    const int before = view.columnWidth(DScad);
    view.resizeColumn(Passivo, 120);
    EXPECT_EQ(view.columnWidth(Passivo), 120);
    EXPECT_EQ(view.columnWidth(DScad), before) << "columns before it keep their width";
    EXPECT_EQ(view.columnWidth(S), GridView::kMinColumnWidth);
    EXPECT_EQ(headerWidth(view), 784);
    // PASSIVO, SALDO and S have 187 pixels left between them; SALDO and S keep the minimum, so
    // PASSIVO gets 187 - 2 × kMinColumnWidth.
    view.resizeColumn(Passivo, 5000);
    EXPECT_EQ(view.columnWidth(Passivo), 187 - 2 * GridView::kMinColumnWidth);
    EXPECT_EQ(view.columnWidth(Saldo), GridView::kMinColumnWidth);
    // Any width under the minimum is raised to it.
    view.resizeColumn(Descr, 1);
    EXPECT_EQ(view.columnWidth(Descr), GridView::kMinColumnWidth);
    EXPECT_EQ(headerWidth(view), 784);
    // A new available width scales the current widths, so Descrizione's 20 becomes 40.
    view.setAvailableWidth(1568);
    EXPECT_EQ(view.columnWidth(Descr), 40) << "the new widths are the new proportions";
}

} // namespace
} // namespace gridtest
