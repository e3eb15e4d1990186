// Long random sequences of what a user does to the grid, each sum the grid
// and its HTML page show checked after every step against a plain count of
// the table. SCAD_MODEL_SEED repeats a sequence, SCAD_MODEL_STEPS sets its
// length; a failure names the seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "grid_sums_check.h"
#include "grid_test_table.h"
#include "output/html_export.h"
#include "platform/grid/filter_dropdown.h"
#include "platform/grid/filter_predicate.h"
#include "platform/grid/filter_state.h"

namespace gridtest {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// This is the step count when SCAD_MODEL_STEPS is unset. Builds with AddressSanitizer, detected
// through GCC's __SANITIZE_ADDRESS__ or Clang's __has_feature, get fewer steps.
constexpr int kDefaultSteps = 3000;  // the sanitizer build runs some ten times slower
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kDefaultSteps = 3000;
#else
constexpr int kDefaultSteps = 20000;
#endif
#else
constexpr int kDefaultSteps = 20000;
#endif

// An unset or empty variable gives fallback. strtoull returns 0 when the text starts with no
// digit, so a value such as "abc" gives 0.
std::uint64_t envNumber(const char* name, std::uint64_t fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// Few values per column, so that groups fill, empty and repeat, and
// filters keep some rows and leave others.
const std::vector<std::vector<const char*>> kValues = {
    {"17/12/2026", "18/12/2026", "24/12/2026", "29/12/2026", ""},  // D.Scad.
    {"Affitto", "affitto", "Luce", "Gas", "Fattura Rossi", ""},    // Descrizione
    {"01/12/2026", "15/12/2026", ""},                              // D.Doc.
    {"9", "10", "A1", ""},                                         // N.Doc.
    {"1", "2", ""},                                                // T.Doc.
    {"0", "10,5", "100", "1234,56", "0,01", ""},                   // ATTIVO
    {"0", "7,25", "650", "99999,99", ""},                          // PASSIVO
    {"3", "-7,25", "-650", "1000", ""},                            // SALDO
    {"S", " ", ""},                                                // S
};

// The grid columns in the order of the fields above.
const int kColumnOfField[] = {DScad, Descr, DDoc, NDoc, TDoc, Attivo, Passivo, Saldo, S};

// A user session on one table: the register, the grid view over its source, the filter state over
// that view, and the looks of the page. step changes them the way a user would, and check compares
// what is shown with a recount. Every random choice is drawn from rng_, so a seed repeats the
// whole session.
class Model {
public:
    // rng_ is seeded before the body runs, so the 25 starting rows, each filled in and posted,
    // also come from the seed; the width and the classic system colour then stay fixed for the
    // session.
    explicit Model(std::uint64_t seed) : rng_(seed)
    {
        for (int i = 0; i < 25; ++i) insert(true);
        view_.setAvailableWidth(900);
        looks_.systemColor = output::classicSystemColor;
    }

    // One step of a user; returns its name.
    std::string step()
    {
        // Filters come and go often, as they do in a day's work: the
        // faults of the sums lay in what a filter change left behind.
        static const int kWeights[] = {3, 1, 4, 1, 1, 4, 1, 1, 1, 2, 1, 2, 2, 1, 1, 1, 1, 2};
        // The 18 weights pick steps 0 to 17 in proportion, and they sum to 30. A drop-down choice
        // (2) or a removed filter (5) comes 4 times in 30 and an insert (0) 3 times. Step 16 is a
        // second insert, and 17 falls to the default branch.
        static const std::discrete_distribution<int>::param_type kParam(std::begin(kWeights), std::end(kWeights));
        const std::size_t rows = reg_.table.recordCount();
        // choose_ holds no weights of its own; the parameters are passed on each call.
        int what = choose_(rng_, kParam);
        // With fewer than 5 rows every step from 13 on, the deletions among them, becomes an
        // insert. Above 60 rows an insert, posted or cancelled, becomes a Delete. This keeps the
        // table size roughly between those bounds.
        if (rows < 5 && what >= 13) what = 0;           // insert
        if (rows > 60 && what <= 1) what = 13;           // delete
        switch (what) {
        case 0: insert(true); return "insert";
        case 1: insert(false); return "insert cancelled";
        case 2: return dropDown();
        case 3: customFilter(); return "custom filter";
        case 4: state_.setFilter(randomTree(0)); return "builder filter";
        case 5: state_.clear(); return "filter removed";
        case 6: state_.setActive(!state_.active()); return "filter switched";
        case 7: {
            const int column = pick(view_.columnCount());
            // level ranges over the existing grouping levels plus one past the last. The grouping
            // is applied only while fewer than three columns are grouped, but the step is named
            // either way.
            const int level = pick(static_cast<int>(view_.groupColumns().size()) + 1);
            if (view_.groupColumns().size() < 3) view_.groupBy(column, level);
            return "group by " + std::to_string(column) + " at " + std::to_string(level);
        }
        case 8:
            if (!view_.groupColumns().empty()) {
                const auto& g = view_.groupColumns();
                // A grouped column chosen at random returns to the header at a position from 0 to
                // the header's length, the end included.
                view_.ungroup(g[static_cast<std::size_t>(pick(static_cast<int>(g.size())))],
                              pick(static_cast<int>(view_.headerColumns().size()) + 1));
            }
            return "ungroup";
        case 9: {
            const std::size_t n = view_.lineCount();
            if (n == 0) return "expand nothing";
            // Of 8 equally likely choices, one expands everything, one collapses everything, and
            // the other six set a single line expanded or collapsed at even odds.
            const int choice = pick(8);
            if (choice == 0) view_.expandAll();
            else if (choice == 1) view_.collapseAll();
            else view_.setExpanded(static_cast<std::size_t>(pick(static_cast<int>(n))), pick(2) == 0);
            return "expand or collapse";
        }
        case 10:
            // The modifier is one of the first three ClickModifier values, taken by their numbers
            // 0 to 2.
            view_.clickHeader(pick(view_.columnCount()), static_cast<GridView::ClickModifier>(pick(3)));
            return "sort";
        case 11: focusSomewhere(); return "focus";
        case 12: modify(); return "modify";
        case 13:
        case 14:
            // The Delete key acts on the focused line, so a line is focused first; with no lines,
            // nothing gets focus.
            focusSomewhere();
            view_.deleteFocused();
            return "Delete";
        case 15: {
            // Unlike Delete, this step acts on whatever row already has focus and does nothing
            // when none has.
            const RowId row = view_.focusedRow();  // "Cancella", answered yes
            if (row != kNoRow) view_.deleteRow(row);
            return "Cancella";
        }
        case 16: insert(true); return "insert";
        default: focusSomewhere(); modify(); return "focus and modify";
        }
    }

    // Every difference between the sums shown and the plain count; empty when none.
    std::string check()
    {
        // As the widget does once a change is over.
        view_.focusShownRow();
        // shows stays a default Filter when the filter is switched off or there is none. Otherwise
        // the predicate is built from the state's own tree and columns, without a date, and the
        // recount uses it to choose the rows.
        GridView::Filter shows;
        if (state_.active() && state_.exists())
            shows = makeRowFilter(state_.filter(), reg_.table, state_.columns());
        // Sum differences come first, then the page's, appended into one text; an empty result
        // means everything agrees.
        std::string out = sumDifferences(view_, shows);
        out += pageDifferences();
        return out;
    }

private:
    // Returns a uniform index from 0 to n - 1, and 0 when n is zero or less, so the distribution
    // never gets an empty range.
    int pick(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // field indexes kValues, not grid columns; kColumnOfField maps between the two.
    const char* valueOf(std::size_t field) { return kValues[field][static_cast<std::size_t>(pick(static_cast<int>(kValues[field].size())))]; }

    // The fields are listed in kValues order, so i serves both arrays. With all false, each field
    // changes with odds of 1 in 3, so an edit may change nothing. An empty value clears the field
    // instead of storing an empty text, while " " for S is stored as a one-space text.
    void randomValues(bool all)
    {
        static const int fields[] = {kDScadenza, kDescrizione, kDataDocumento, kNDocumento, kTDocumento,
                                     kAttivo,    kPassivo,     kSaldo,         kSettled};
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            if (!all && pick(3) != 0) continue;
            const char* v = valueOf(i);
            if (*v) reg_.table.field(fields[i]).setAsString(v);
            else reg_.table.field(fields[i]).clear();
        }
    }

    // A new row is filled in completely, then posted or cancelled; after a cancel, the next check
    // shows whether the abandoned row still counts.
    void insert(bool post)
    {
        reg_.table.append();
        randomValues(true);
        if (post) reg_.table.post();
        else reg_.table.cancel();
    }

    // "Modifica" on the focused row, with or without a change, then
    // "Conferma" or "Annulla".
    void modify()
    {
        // Without a focused row there is nothing to open for editing, so the step does nothing.
        if (view_.focusedRow() == kNoRow) return;
        reg_.table.edit();
        // Half the time the row is opened and left as it was; one time in five the edit is
        // cancelled.
        if (pick(2) == 0) randomValues(false);
        if (pick(5) == 0) reg_.table.cancel();
        else reg_.table.post();
    }

    void focusSomewhere()
    {
        const std::size_t n = view_.lineCount();
        // The drawn line is passed to nextFocusableLine, so the focus lands on a line that can
        // take it, searching from the drawn one.
        if (n) view_.focusLine(view_.nextFocusableLine(static_cast<std::size_t>(pick(static_cast<int>(n))), 0));
    }

    std::string dropDown()
    {
        const int column = pick(view_.columnCount());
        // The drop-down is built for the column from the current filter state, and entry i is
        // drawn among its count() entries.
        ColumnDropDown d(state_, column);
        const std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(d.count())));
        if (!d.choose(i)) customFilter();  // "(Personalizza...)" opens the dialog
        return "drop-down of " + std::to_string(column) + ": " + std::to_string(i);
    }

    FilterNode randomCondition(int column, FilterDialog dialog)
    {
        // The operators offered depend on the column and on which dialog asks, so a condition only
        // uses what that dialog lists.
        const FilterColumn& fc = state_.columns()[static_cast<std::size_t>(column)];
        const std::vector<FilterOperator> ops = operatorsFor(fc, dialog);
        const FilterOperator op = ops[static_cast<std::size_t>(pick(static_cast<int>(ops.size())))];
        std::size_t field = 0;
        while (kColumnOfField[field] != column) ++field;
        std::vector<FilterValue> values;
        // List operators get 1 to 3 values, the others exactly as many as they take, for instance
        // two for Between.
        const int count = operatorTakesList(op) ? 1 + pick(3) : operatorValueCount(op);
        for (int k = 0; k < count; ++k) {
            std::string text = valueOf(field);
            if (op == FilterOperator::Like || op == FilterOperator::NotLike)
                text = (pick(2) ? "%" : "") + text.substr(0, text.size() / 2) + "%";
            const auto v = parseValue(text, fc.type, RegionalSettings::italian());
            // A text that does not parse for the column's type, in Italian number and date forms,
            // leaves an empty FilterValue.
            values.push_back(v ? *v : FilterValue{});
        }
        return FilterNode::makeCondition(column, op, std::move(values));
    }

    // The custom filter dialog: one condition or two joined by AND or OR.
    void customFilter()
    {
        const int column = pick(view_.columnCount());
        // Both conditions are on the same column, as the dialog builds them for one column.
        FilterNode first = randomCondition(column, FilterDialog::Custom);
        if (pick(2) == 0) {
            state_.setColumnCondition(column, first);
            return;
        }
        // A nonzero pick(2) gives OR, zero gives AND.
        FilterNode g = FilterNode::makeGroup(pick(2) ? BoolOperator::Or : BoolOperator::And);
        g.children = {first, randomCondition(column, FilterDialog::Custom)};
        state_.setColumnCondition(column, g);
    }

    // The builder: groups of any operator, conditions on any column.
    FilterNode randomTree(int depth)
    {
        // The group operator is any of the four BoolOperator values, taken by number. Each group
        // gets 1 to 3 children, so none is empty. A child is a sub-group one time in four, and
        // only at depths 0 and 1, so trees nest at most three groups deep.
        FilterNode g = FilterNode::makeGroup(static_cast<BoolOperator>(pick(4)));
        const int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) {
            if (depth < 2 && pick(4) == 0) g.children.push_back(randomTree(depth + 1));
            else g.children.push_back(randomCondition(pick(view_.columnCount()), FilterDialog::Builder));
        }
        return g;
    }

    // The page's footer lines, cell for cell, against what the view shows.
    std::string pageDifferences() const
    {
        // The page is rendered with the title "t". Each row is taken from its "<tr" to the end of
        // that line, which relies on one table row per line.
        const std::string page = output::gridPage(view_, looks_, "t");
        std::vector<std::string> rows;
        for (std::size_t at = page.find("<tr"); at != std::string::npos; at = page.find("<tr", at + 1))
            rows.push_back(page.substr(at, page.find('\n', at) - at));
        const std::size_t lines = view_.lineCount();
        // The page needs one row for every view line plus the grand footer after them.
        if (rows.size() < lines + 1) return "the page lacks lines\n";
        auto cells = [](const std::string& row) {
            std::vector<std::string> out;
            for (std::size_t at = row.find("<td"); at != std::string::npos; at = row.find("<td", at + 1)) {
                // A cell's text is whatever lies between the end of its opening tag and the next
                // '<'; "&nbsp;" is read back as empty.
                const std::size_t from = row.find('>', at) + 1;
                std::string text = row.substr(from, row.find('<', from) - from);
                out.push_back(text == "&nbsp;" ? "" : text);
            }
            return out;
        };
        const std::vector<int>& header = view_.headerColumns();
        std::string out;
        auto compare = [&](const std::string& row, const std::function<std::string(int)>& shown, const char* what) {
            const std::vector<std::string> c = cells(row);
            if (c.size() < header.size()) {
                out += std::string(what) + ": too few cells\n";
                return;
            }
            for (std::size_t i = 0; i < header.size(); ++i) {
                const std::string expected = shown(header[i]);
                // Only the last header.size() cells of a row are compared, one per header column,
                // so any cells before them on the same row are skipped.
                const std::string& written = c[c.size() - header.size() + i];
                if (written != expected && !(expected.empty() && written.empty()))
                    out += std::string(what) + " " + view_.column(header[i]).caption + ": page \"" + written +
                           "\", grid \"" + expected + "\"\n";
            }
        };
        // The view's lines are taken to be the rows just before the last. With 12 rows and 10
        // lines, first is 1, line i is rows[1 + i], and rows[11] is the footer.
        const std::size_t first = rows.size() - lines - 1;
        for (std::size_t i = 0; i < lines; ++i) {
            const Line l = view_.line(i);
            // Only group footers are compared here; other kinds of line are not.
            if (l.kind == LineKind::GroupFooter)
                compare(rows[first + i], [&](int c) { return view_.groupFooterText(l, c); }, "page group footer");
        }
        compare(rows.back(), [&](int c) { return view_.footerText(c); }, "page footer");
        return out;
    }

    // Members are built in declaration order, so rng_ is ready first, view_ is built after reg_
    // whose source it takes, and state_ after the view it is given; reordering these lines would
    // hand them unbuilt objects.
    std::mt19937_64 rng_;
    // Default-constructed; step passes its weights on each call.
    std::discrete_distribution<int> choose_;
    Register reg_;
    GridView view_{reg_.source, columns()};
    FilterState state_{view_};
    // Only systemColor is set, in the constructor.
    output::HtmlGridLooks looks_;
};

TEST(GridModel, showsTheSumsOfTheShownRowsThroughLongRandomSequences)
{
    // Without SCAD_MODEL_SEED a fresh seed comes from random_device, so each run tries a new
    // sequence, and the failure message gives the seed back so the run can be repeated.
    const std::uint64_t seed = envNumber("SCAD_MODEL_SEED", std::random_device{}());
    const int steps = static_cast<int>(envNumber("SCAD_MODEL_STEPS", kDefaultSteps));
    Model model(seed);
    std::vector<std::string> done;
    // The model is checked after every step, so a difference is reported at the step that brought
    // it.
    for (int i = 0; i < steps; ++i) {
        done.push_back(model.step());
        const std::string differences = model.check();
        if (!differences.empty()) {
            std::string last;
            // Collects the names of the last 12 steps, or all of them when fewer have run, each on
            // its own indented line.
            for (std::size_t k = done.size() > 12 ? done.size() - 12 : 0; k < done.size(); ++k) last += "  " + done[k] + "\n";
            // FAIL() ends the test at the first difference, so the report concerns the first step
            // that went wrong.
            FAIL() << "SCAD_MODEL_SEED=" << seed << ", after step " << i << "; the last steps:\n"
                   << last << differences;
        }
    }
}

// The same sequences on every run, beside the new one above.
TEST(GridModel, showsTheSumsOfTheShownRowsForFixedSeeds)
{
    // Four fixed seeds of 400 steps each; ASSERT_EQ stops at the first difference and names the
    // seed, the step number and the step.
    for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        Model model(seed);
        for (int i = 0; i < 400; ++i) {
            const std::string what = model.step();
            const std::string differences = model.check();
            ASSERT_EQ(differences, "") << "SCAD_MODEL_SEED=" << seed << ", step " << i << ": " << what;
        }
    }
}

} // namespace
} // namespace gridtest
