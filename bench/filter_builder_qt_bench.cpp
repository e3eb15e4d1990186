// Opening filter files of growing size in the filter builder: the file
// read, the tree built and the dialog shown and laid out, as "Apri..."
// does it. Wide files (conditions side by side) and deep ones (groups
// nested as far as allowed, a condition in each). Prints the rows and the
// milliseconds (wall and processor) for each, up to the largest filter a
// file may hold, so that the cost per row can be seen to stay flat.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "cpu_time.h"
#include "data/scad_fields.h"
#include "platform/dataset/data_source.h"
#include "platform/dataset/mem_table.h"
#include "platform/grid/filter_file.h"
#include "platform/grid/filter_state.h"
#include "platform/grid/grid_view.h"
#include "platform/qt/filter/filter_builder_dialog.h"
#include "platform/regional/regional_settings.h"

using namespace platform;
using namespace platform::grid;

namespace {

std::vector<ColumnDef> columns()
{
    auto col = [](const char* caption, const char* field, CellKind kind) {
        ColumnDef d;
        d.caption = caption;
        d.fieldName = field;
        d.kind = kind;
        return d;
    };
    return {col("D.Scad.", "d_scadenza", CellKind::Date), col("Descrizione", "descrizione", CellKind::Text),
            col("ATTIVO", "importo_attivo", CellKind::Text)};
}

// A filter of `rows` builder rows: the root, then conditions, with a group
// opened every `groupEvery` rows (nested up to the depth limit).
std::string filterFile(int rows, int groupEvery)
{
    std::string bytes = "SCADENZARIO-FILTER 1\nGROUP AND\n";
    int open = 1;
    for (int i = 1; i < rows; ++i) {
        if (groupEvery > 0 && i % groupEvery == 0 && open < kMaxFilterDepth) {
            bytes += "GROUP OR\n";
            ++open;
        } else {
            bytes += i % 2 ? "COND descrizione LIKE TEXT \"%affitto%\"\n"
                           : "COND d_scadenza BETWEEN DATE 2026-01-01 DATE 2026-12-31\n";
        }
    }
    for (; open > 0; --open) bytes += "END\n";
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    setCurrentRegional(RegionalSettings::italian());
    MemTable table(scad::scheduleFields());
    table.open();
    DataSource source(&table);
    GridView view(source, columns());
    FilterState state(view);
    const std::string path = "/tmp/filter_builder_bench_" + std::to_string(::getpid()) + ".flt";

    std::printf("shape\trows\twall ms\tcpu ms\tms per 100 rows\n");
    // The first opening also loads fonts and styles: not counted.
    for (const auto& [shape, groupEvery] : {std::pair<const char*, int>{"warm-up", 0}, {"wide", 0}, {"deep", 2}}) {
        for (const int rows : {kMaxFilterRows / 8, kMaxFilterRows / 4, kMaxFilterRows / 2, kMaxFilterRows}) {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            const std::string bytes = filterFile(rows, groupEvery);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = cpuSeconds();
            {
                const auto loaded = loadFilterFile(path, state.columns());
                if (!loaded.ok()) {
                    std::fprintf(stderr, "%s\n", loaded.error().message.c_str());
                    return 1;
                }
                state.setFilter(loaded.value());
                qt::FilterBuilderDialog dialog(state);
                dialog.show();
                app.processEvents();
            }
            app.processEvents();
            const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            const double cpu = (cpuSeconds() - c0) * 1e3;
            if (std::string(shape) != "warm-up") std::printf("%s\t%d\t%.0f\t%.0f\t%.1f\n", shape, rows, wall, cpu, wall / rows * 100);
        }
    }
    std::remove(path.c_str());
    return 0;
}
