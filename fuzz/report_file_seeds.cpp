// Saves the register's report of a data file as the preview saves it: the
// seed inputs of report_file_fuzz come from the program's own writer.
//   report_file_seeds <data file> <report file .srp>
#include <cstdio>
#include <exception>

#include "data/data_file.h"
#include "data/scad_fields.h"
#include "output/report_scadenzario.h"
#include "platform/regional/regional_settings.h"
#include "platform/report/mem_table_source.h"
#include "platform/report/report_file.h"
#include "platform/report/report_run.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <data file> <report file .srp>\n", argv[0]);
        return 2;
    }
    using namespace platform::report;
    platform::setCurrentRegional(platform::RegionalSettings::italian());
    platform::MemTable table(scad::scheduleFields());
    table.setSortedField("d_scadenza");
    table.setKeyField("NumScad");
    table.afterInsert = [&table] { scad::applyInsertDefaults(table); };
    table.open();
    try {
        static_cast<void>(LoadDataFile(table, argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    MemTableSource source(table);
    const FixedWidthMeasurer measurer;
    ReportRun run(output::makeQRSTScad(), source, measurer);
    run.runToEnd();
    if (const auto saved = saveReportFile(run, argv[2]); !saved.ok()) {
        std::fprintf(stderr, "%s: %s\n", argv[2], saved.error().message.c_str());
        return 1;
    }
    return 0;
}
