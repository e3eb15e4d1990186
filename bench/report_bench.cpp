// Laying out the print report of a large register: time to the first
// complete page (what the preview waits for before it shows), the whole run,
// and, as the peer, one plain walk over the same rows reading the same seven
// display texts. Usage: report_bench [rows]  (default 1000000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/scad_fields.h"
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

void fill(MemTable& table, int rows)
{
    const char* descriptions[] = {"Fattura fornitore energia elettrica", "Canone locazione ufficio via Roma",
                                  "Rata mutuo ipotecario prima casa - quota capitale e interessi trimestre",
                                  "Incasso cliente Rossi S.r.l.", "F24 versamento IVA mensile"};
    table.beginBulkLoad();
    for (int n = 0; n < rows; ++n) {
        table.append();
        table.field(scad::kDScadenza).setAsDate(makeDate(2000, 1, 1) + n % 20000);
        table.field(scad::kDescrizione).setAsString(descriptions[n % 5]);
        table.field(scad::kDataDocumento).setAsDate(makeDate(1999, 12, 1) + n % 20000);
        table.field(scad::kNDocumento).setAsString(std::to_string(n % 100000) + "/A");
        table.field(scad::kTDocumento).setAsAmount(100.0 + n % 9000 + 0.45);
        table.field(scad::kImportoAttivo).setAsAmount(n % 2 ? 100.0 + n % 9000 : 0);
        table.field(scad::kImportoPassivo).setAsAmount(n % 2 ? 0 : 100.0 + n % 9000);
        table.post();
    }
    table.endBulkLoad();
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    setCurrentRegional(RegionalSettings::italian());
    MemTable table(scad::scheduleFields());
    table.setSortedField("d_scadenza");
    table.open();
    auto start = Clock::now();
    fill(table, rows);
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
    while (!run.finished() && run.document().pageCount() < 2)
        run.step(64);
    const double firstPageMs = msSince(start);
    run.runToEnd();
    const double runMs = msSince(start);

    std::printf("first page laid out:      %8.3f ms\n", firstPageMs);
    std::printf("whole report (%zu pages): %8.0f ms\n", run.document().pageCount(), runMs);
    std::printf("peer, plain walk reading the printed texts (%zu bytes): %.0f ms\n", bytes, walkMs);
    std::printf("ratio whole report / plain walk: %.2f\n", runMs / walkMs);
    return 0;
}
