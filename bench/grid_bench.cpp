// The grid engine on a register of a million rows: building the view,
// sorting, grouping, and answering one posted, changed or deleted row while
// sorted and grouped. Prints milliseconds per operation.
#include <ctime>
#include <memory>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "data/scad_fields.h"
#include "platform/dataset/data_source.h"
#include "platform/dataset/mem_table.h"
#include "platform/grid/grid_view.h"

using namespace platform;
using namespace platform::grid;

namespace {

// Fixed size; main takes no arguments.
constexpr std::size_t kRows = 1000000;

// linkedToGroupSums is set on columns 0 to 3 and 8, and the summed columns are the three amounts,
// 5 to 7. clickHeader and groupBy below use these positions.
std::vector<ColumnDef> columns()
{
    auto col = [](const char* caption, const char* field, bool summed, bool linked) {
        ColumnDef d;
        d.caption = caption;
        d.fieldName = field;
        d.summed = summed;
        d.linkedToGroupSums = linked;
        return d;
    };
    return {col("D.Scad.", "d_scadenza", false, true),  col("Descrizione", "descrizione", false, true),
            col("N.Doc.", "n_documento", false, true),  col("D.Doc.", "data_documento", false, true),
            col("T.Doc.", "t_documento", false, false), col("ATTIVO", "importo_attivo", true, false),
            col("PASSIVO", "importo_passivo", true, false), col("SALDO", "saldo", true, false),
            col("S", "t_inserimento", false, true)};
}

// Processor time of this process: the machine the figures come from is
// shared, and wall-clock time would count the others' work.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Runs f once and returns the processor milliseconds it took.
template <typename F>
double ms(F&& f)
{
    double t0 = cpuMs();
    f();
    return cpuMs() - t0;
}

// Fills fields 0 to 9 of the current row from rng. Field 7 is field 5 minus field 6, so 12.34 and
// 5.00 give 7.34. Field 8 is "S" when the drawn word is odd and a blank otherwise. Field 9 holds
// the same text on every row.
void fillRow(MemTable& t, std::mt19937& rng)
{
    // day covers 0 to 3650, about ten years from each start date. amt is in cents and is divided
    // by 100 where it is used.
    std::uniform_int_distribution<int> day(0, 3650), amt(0, 100000), word(0, 999);
    t.field(0).setAsDate(makeDate(2020, 1, 1) + day(rng));
    t.field(1).setAsString("Fattura fornitore " + std::to_string(word(rng)));
    t.field(2).setAsDate(makeDate(2019, 1, 1) + day(rng));
    t.field(3).setAsString(std::to_string(word(rng)));
    t.field(4).setAsAmount(amt(rng) / 100.0);
    double a = amt(rng) / 100.0, p = amt(rng) / 100.0;
    t.field(5).setAsAmount(a);
    t.field(6).setAsAmount(p);
    t.field(7).setAsAmount(a - p);
    t.field(8).setAsString(word(rng) % 2 ? "S" : " ");
    t.field(9).setAsString("200101000000");
}

} // namespace

int main()
{
    MemTable table(scad::scheduleFields());
    scad::setUpScheduleTable(table);
    table.open();
    // Fixed seed: every run loads the same rows and draws the same later ones.
    std::mt19937 rng(7);
    // All rows go in between beginBulkLoad and endBulkLoad, and the DataSource is made only
    // afterwards, so no view follows the load.
    table.beginBulkLoad();
    for (std::size_t i = 0; i < kRows; ++i) {
        table.append();
        fillRow(table, rng);
        table.post();
    }
    table.endBulkLoad();
    DataSource source(&table);

    std::printf("grid engine, %zu rows (processor ms)\n", kRows);
    // Held by pointer so it can be built inside the timed lambda and destroyed before the last
    // measurement.
    std::unique_ptr<GridView> view;
    std::printf("  build view, table order        %8.1f\n",
                ms([&] { view = std::make_unique<GridView>(source, columns()); }));
    // Column 1 is Descrizione and column 6 is PASSIVO, in columns() order.
    std::printf("  sort by Descrizione (text)     %8.1f\n", ms([&] { view->clickHeader(1, GridView::ClickModifier::None); }));
    std::printf("  sort by PASSIVO (amount)       %8.1f\n", ms([&] { view->clickHeader(6, GridView::ClickModifier::None); }));
    // D.Scad. becomes the first grouping level, and S is then nested under it as the second.
    std::printf("  group by D.Scad. (date)        %8.1f\n", ms([&] { view->groupBy(0, 0); }));
    std::printf("  group by S within D.Scad.      %8.1f\n", ms([&] { view->groupBy(8, 1); }));
    std::printf("  expand all groups              %8.1f\n", ms([&] { view->expandAll(); }));
    std::printf("  displayed lines                %8zu\n", view->lineCount());

    // One row at a time, sorted and grouped, all groups expanded.
    const int kRepeats = 20;
    double post = 0, change = 0, del = 0;
    // Each repeat appends and posts a row, edits and posts the current row, then deletes the
    // current row. The three totals are divided by kRepeats when printed.
    for (int i = 0; i < kRepeats; ++i) {
        post += ms([&] {
            table.append();
            fillRow(table, rng);
            table.post();
        });
        change += ms([&] {
            table.edit();
            // The due date moves with i, so each change lands in a different date group; PASSIVO
            // takes i as well.
            table.field(0).setAsDate(makeDate(2021, 1, 1) + i);
            table.field(6).setAsAmount(i);
            table.post();
        });
        del += ms([&] { table.deleteCurrent(); });
    }
    std::printf("  post one new row               %8.2f\n", post / kRepeats);
    std::printf("  post one changed row           %8.2f\n", change / kRepeats);
    std::printf("  delete one row                 %8.2f\n", del / kRepeats);

    // The same work on the table alone, without the view: the view's share.
    view.reset();
    post = 0;
    for (int i = 0; i < kRepeats; ++i) {
        post += ms([&] {
            table.append();
            fillRow(table, rng);
            table.post();
        });
        // The added row is removed outside the timing, so the table stays the same size across
        // repeats.
        table.deleteCurrent();
    }
    std::printf("  post one new row, no view      %8.2f\n", post / kRepeats);
    return 0;
}
