// Laying out the print report of a large register: time to the first
// complete page (what the preview waits for before it shows), the final
// page count, every page laid out, and, as the peer, one plain walk over
// the same rows reading the same seven display texts. Usage: report_bench [rows]  (default 1000000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/scad_fields.h"
#include "report_sample_register.h"
#include "output/report_scadenzario.h"
#include "platform/report/mem_table_source.h"
#include "platform/report/report_run.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    setCurrentRegional(RegionalSettings::italian());
    MemTable table(scad::scheduleFields());
    scad::setUpScheduleTable(table);
    table.open();
    auto start = Clock::now();
    fillSampleRegister(table, rows);
    std::printf("register of %d rows filled in %.0f ms\n", rows, msSince(start));

    // Peer: read the seven printed fields of every row once.
    const int printed[] = {scad::kDScadenza, scad::kDescrizione, scad::kNDocumento, scad::kDataDocumento,
                           scad::kTDocumento, scad::kImportoAttivo, scad::kImportoPassivo};
    start = Clock::now();
    std::string text;
    std::size_t bytes = 0;
    for (std::size_t p = 0; p < table.recordCount(); ++p) {
        const RowId row = table.rowAt(p);
        for (int f : printed) {
            text.clear();
            table.appendDisplayText(text, row, f, currentRegional());
            bytes += text.size();
        }
    }
    const double walkMs = msSince(start);

    const report::FixedWidthMeasurer measurer;
    start = Clock::now();
    report::MemTableSource source(table);
    report::ReportRun run(output::makeQRSTScad(), source, measurer);
    while (!run.finished() && run.pageCount() < 2)
        run.step(64);
    run.page(0);
    const double firstPageMs = msSince(start);
    run.runToEnd();
    const double runMs = msSince(start);
    // Every page laid out once, as a save or a print of the whole report does.
    start = Clock::now();
    std::size_t items = 0;
    for (std::size_t p = 0; p < run.pageCount(); ++p)
        items += run.page(p).items().size();
    const double layoutMs = msSince(start);

    std::printf("first page laid out:      %8.3f ms\n", firstPageMs);
    std::printf("page count of the whole report (%zu pages): %8.0f ms\n", run.pageCount(), runMs);
    std::printf("every page laid out (%zu items): %8.0f ms\n", items, layoutMs);
    std::printf("peer, plain walk reading the printed texts (%zu bytes): %.0f ms\n", bytes, walkMs);
    std::printf("ratio every page laid out / plain walk: %.2f\n", layoutMs / walkMs);
    return 0;
}
