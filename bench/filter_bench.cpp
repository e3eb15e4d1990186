// Filtering a generated register of 1,000,000 entries: the row predicate
// alone, the grid view applying the filter (against building the view
// without one, its peer), and the column drop-downs' distinct values.
// Prints processor milliseconds (the machine may be shared), and for the
// drop-downs the wall time too.
//   filter_bench [--rows N]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "data/scad_fields.h"
#include "platform/dataset/data_source.h"
#include "platform/grid/filter_dropdown.h"
#include "platform/grid/filter_predicate.h"
#include "platform/grid/filter_state.h"
#include "platform/grid/grid_view.h"
#include "cpu_time.h"
#include "register_generator.h"

using namespace platform;
using namespace platform::grid;

namespace {

// Runs f once and returns the processor time it took, in milliseconds.
template <typename F>
double ms(F&& f)
{
    const double t0 = cpuSeconds();
    f();
    return (cpuSeconds() - t0) * 1e3;
}

// Runs f once and returns the elapsed monotonic time in milliseconds, which is what the caller
// waits.
template <typename F>
double wallMs(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The filters below name columns by their index in this list: 0 D.Scad., 1 Descrizione, 5 ATTIVO,
// 7 SALDO, 8 S. The three amount columns are summed.
std::vector<ColumnDef> columns()
{
    auto col = [](const char* caption, const char* field, CellKind kind, bool summed) {
        ColumnDef d;
        d.caption = caption;
        d.fieldName = field;
        d.kind = kind;
        d.summed = summed;
        return d;
    };
    return {col("D.Scad.", "d_scadenza", CellKind::Date, false), col("Descrizione", "descrizione", CellKind::Text, false),
            col("N.Doc.", "n_documento", CellKind::Text, false), col("D.Doc.", "data_documento", CellKind::Date, false),
            col("T.Doc.", "t_documento", CellKind::Text, false), col("ATTIVO", "importo_attivo", CellKind::Text, true),
            col("PASSIVO", "importo_passivo", CellKind::Text, true), col("SALDO", "saldo", CellKind::Calculator, true),
            col("S", "t_inserimento", CellKind::Text, false)};
}

// values defaults to empty for operators that take no operand, such as ThisYear and Blank.
FilterNode condition(int column, FilterOperator op, std::vector<FilterValue> values = {})
{
    return FilterNode::makeCondition(column, op, std::move(values));
}

// The children are moved into the group after it is made.
FilterNode group(BoolOperator op, std::vector<FilterNode> children)
{
    FilterNode g = FilterNode::makeGroup(op);
    g.children = std::move(children);
    return g;
}

} // namespace

int main(int argc, char** argv)
{
    // Arguments are scanned one at a time, so --rows is found anywhere as long as a value follows
    // it; every other argument is ignored.
    std::size_t rows = 1000000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0) rows = std::strtoull(argv[i + 1], nullptr, 10);

    setCurrentRegional(RegionalSettings::italian());
    const std::string file = "/tmp/filter_bench_" + std::to_string(::getpid()) + ".dat";
    if (!bench::RegisterGenerator().writeFile(file, rows)) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
    }
    MemTable table(scad::scheduleFields());
    scad::setUpScheduleTable(table);
    table.open();
    if (const auto read = LoadDataFile(table, file); !read.ok()) {
        std::fprintf(stderr, "%s\n", read.error().message.c_str());
        return 1;
    }
    // The file is deleted once loaded, and from here only the table holds the rows.
    std::remove(file.c_str());
    // Each object is built on the one before: the view over the source, the filter state over the
    // view.
    DataSource source(&table);
    GridView view(source, columns());
    FilterState state(view);
    const FilterColumns& cols = state.columns();

    // Read once and given to every compiled predicate, so conditions relative to today all use the
    // same date.
    const Date today = platform::today();
    struct Named {
        const char* name;
        FilterNode filter;
    };
    // Each root is an And group, and the last filter nests an Or group one level down. The column
    // numbers follow columns().
    const Named filters[] = {
        {"S equals \"S\"", group(BoolOperator::And, {condition(8, FilterOperator::Equal, {textValue("S")})})},
        {"Descrizione contains \"affitto\"",
         group(BoolOperator::And, {condition(1, FilterOperator::Like, {textValue("%affitto%")})})},
        {"Descrizione like \"F%a_t%\"",
         group(BoolOperator::And, {condition(1, FilterOperator::Like, {textValue("F%a_t%")})})},
        {"D.Scad. between two dates",
         group(BoolOperator::And, {condition(0, FilterOperator::Between,
                                             {dateValue(makeDate(2020, 1, 1)), dateValue(makeDate(2025, 12, 31))})})},
        {"D.Scad. is this year", group(BoolOperator::And, {condition(0, FilterOperator::ThisYear)})},
        {"SALDO in five amounts",
         group(BoolOperator::And, {condition(7, FilterOperator::In, {amountValue(0), amountValue(10), amountValue(20),
                                                                      amountValue(-10), amountValue(100)})})},
        {"two levels: date AND (S OR ATTIVO > 5000)",
         group(BoolOperator::And,
               {condition(0, FilterOperator::GreaterOrEqual, {dateValue(makeDate(2020, 1, 1))}),
                group(BoolOperator::Or, {condition(8, FilterOperator::Blank),
                                         condition(5, FilterOperator::Greater, {amountValue(5000)})})})},
    };

    std::printf("filtering, %zu rows (processor ms)\n", table.recordCount());
    std::printf("  %-44s %9s %9s %9s\n", "filter", "predicate", "view", "kept");
    // The peer figure is the view rebuilt with an empty filter, timed before any filter is set.
    double unfiltered = ms([&] { view.setFilter({}); });
    for (const Named& f : filters) {
        std::size_t kept = 0;
        // makeRowFilter compiles the tree against the table, the columns and today into a callable
        // that takes the table and a row.
        const GridView::Filter p = makeRowFilter(f.filter, table, cols, today);
        const double alone = ms([&] {
            // The predicate runs alone over every row in table order. kept adds up its results, so
            // it counts the passing rows and comes only from this loop, not from the view.
            for (std::size_t i = 0; i < table.recordCount(); ++i) kept += p(table, table.rowAt(i));
        });
        // The same filter is set through the state, which has the view apply it.
        const double applied = ms([&] { state.setFilter(f.filter); });
        std::printf("  %-44s %9.1f %9.1f %9zu\n", f.name, alone, applied, kept);
    }
    // Timed once, after the last filter of the list.
    const double cleared = ms([&] { state.clear(); });
    std::printf("  view without a filter (peer)                 %9s %9.1f\n", "", unfiltered);
    std::printf("  removing the filter                          %9s %9.1f\n", "", cleared);
    // The first filter is put back so that the sort runs over a filtered view; it is cleared again
    // afterwards.
    state.setFilter(filters[0].filter);
    const double sortedFiltered = ms([&] { view.clickHeader(1, GridView::ClickModifier::None); });
    std::printf("  sort by Descrizione with the filter on       %9s %9.1f\n", "", sortedFiltered);
    state.clear();

    // The values are sorted on two cores, so the wall time is what the
    // user waits; processor time is shown beside it. Then one row is
    // stored, and every drop-down opened again: the lists follow the change
    // without being sorted again. A view of its own, so that no list is
    // there already (the sort above made that of Descrizione); the program
    // makes those of text columns while it waits for the user.
    GridView listed(source, columns());
    // The drop-downs below are built from this state over the fresh view.
    FilterState listing(listed);
    std::printf("column drop-down, distinct values (ms): processor, first opening, opened again\n");
    // One slot per column. Each drop-down stays alive until opened.clear(), so a column's second
    // build runs while its first still exists.
    std::vector<std::unique_ptr<ColumnDropDown>> opened(static_cast<std::size_t>(view.columnCount()));
    std::vector<double> first(opened.size()), cpu(opened.size()), again(opened.size());
    for (int c = 0; c < view.columnCount(); ++c) {
        auto& d = opened[static_cast<std::size_t>(c)];
        // wallMs runs inside ms, so first[c] and cpu[c] come from the same first build of the
        // column's drop-down.
        cpu[c] = ms([&] { first[c] = wallMs([&] { d = std::make_unique<ColumnDropDown>(listing, c); }); });
        // A second build of the same column, timed on its own as the "opened again" figure.
        again[c] = wallMs([&] { d = std::make_unique<ColumnDropDown>(listing, c); });
    }
    // Every drop-down is destroyed before the row is stored.
    opened.clear();
    // The field numbers here are the table's, not the view's columns. The row gets today's date, a
    // description and an amount, and post() falls inside the timing.
    const double post = wallMs([&] {
        table.append();
        table.field(0).setAsDate(today);
        table.field(1).setAsString("Fattura fornitura energia elettrica, nuova");
        table.field(5).setAsAmount(1234.5);
        table.post();
    });
    std::printf("  %-12s %9s %9s %9s %9s\n", "", "", "", "", "after a post");
    for (int c = 0; c < view.columnCount(); ++c) {
        std::unique_ptr<ColumnDropDown> d;
        // Each column's drop-down is built once more after the post, and its count() of entries is
        // printed with it.
        const double afterPost = wallMs([&] { d = std::make_unique<ColumnDropDown>(listing, c); });
        // A column prints as text when the state's column type is FieldType::Text; every other
        // type prints as number.
        const bool text = listing.columns()[static_cast<std::size_t>(c)].type == FieldType::Text;
        std::printf("  %-12s %9.1f %9.1f %9.3f %9.3f  %zu entries %s\n", view.column(c).caption.c_str(), cpu[c],
                    first[c], again[c], afterPost, d->count(), text ? "text" : "number");
    }
    std::printf("  storing one row with every list kept up to date: %.3f ms\n", post);
    return 0;
}
