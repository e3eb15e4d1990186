// The HTML export of a register of a million rows: the schedule grid as
// the program arranges it at start (nine columns, no sorting or grouping),
// then sorted and grouped by due date and settled flag, each written to a
// page beside the old one. Prints seconds (wall and processor) and the
// page's size; with --tsv writes the same displayed rows as TAB-separated
// text for the peer comparison (peers.sh); with --page keeps a copy of the
// page as the program writes it at start, for the browser (page_paint.py).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/scad_fields.h"
#include "output/html_export.h"
#include "platform/dataset/data_source.h"
#include "platform/dataset/mem_table.h"
#include "platform/grid/grid_view.h"
#include "platform/files/replacing_file.h"
#include "cpu_time.h"
#include "loaded_register.h"
#include "ui/main/schedule_grid.h"

using namespace platform;
using namespace platform::grid;

namespace {

struct Timing {
    double wall, cpu, mb;
};

Timing timeExport(GridView& view, const output::HtmlGridLooks& looks, const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpu = cpuSeconds();
    output::exportGridHtml(view, looks, path);
    Timing t{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpuSeconds() - cpu, 0};
    struct stat st{};
    ::stat(path.c_str(), &st);
    t.mb = static_cast<double>(st.st_size) / 1e6;
    return t;
}

// The rows as the grid shows them, TAB-separated, captions first.
bool writeTsv(const GridView& view, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::string out;
    for (int c : view.headerColumns()) {
        if (!out.empty()) out += '\t';
        out += view.column(c).caption;
    }
    out += "\r\n";
    for (std::size_t i = 0; i < view.lineCount(); ++i) {
        const Line l = view.line(i);
        bool first = true;
        for (int c : view.headerColumns()) {
            if (!first) out += '\t';
            first = false;
            out += view.cellText(l.row, c);
        }
        out += "\r\n";
        if (out.size() > (1u << 20)) {
            std::fwrite(out.data(), 1, out.size(), f);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), f);
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t rows = 1000000;
    int repeats = 3;
    std::string tsv, keptPage;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rows")) rows = std::strtoul(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--tsv")) tsv = argv[i + 1];
        else if (!std::strcmp(argv[i], "--page")) keptPage = argv[i + 1];
        else if (!std::strcmp(argv[i], "--repeats")) repeats = std::max(1, std::atoi(argv[i + 1]));
    }
    setCurrentRegional(RegionalSettings::italian());
    char dirTemplate[] = "/tmp/html_export_bench.XXXXXX";
    const std::string dir = ::mkdtemp(dirTemplate);
    MemTable table(scad::scheduleFields());
    scad::setUpScheduleTable(table, scad::NewRows::WithInsertDefaults);
    table.open();
    if (!bench::loadGeneratedRegister(table, rows)) return 1;
    DataSource source(&table);
    GridView view(source, cxGrid1DBTableView1Columns(), cxStyleRepository1());
    view.setAvailableWidth(1100);
    output::HtmlGridLooks looks;
    looks.systemColor = output::classicSystemColor;
    looks.defaultStyle.background = Color::system(Color::Role::ButtonFace);
    looks.footerStyle = cxStyle(3);

    // The machine is shared: each figure is the best of a few runs.
    const std::string page = dir + "/ScadLst.html";
    auto best = [&](int runs) {
        Timing b{1e9, 1e9, 0};
        for (int i = 0; i < runs; ++i) {
            const Timing t = timeExport(view, looks, page);
            b = {std::min(b.wall, t.wall), std::min(b.cpu, t.cpu), t.mb};
        }
        return b;
    };
    std::printf("HTML export, %zu rows (best of %d)\n", table.recordCount(), repeats);
    Timing t = best(repeats);
    std::printf("  as at start (ungrouped)          wall %6.3f s  cpu %6.3f s  %7.1f MB\n", t.wall, t.cpu, t.mb);
    if (!keptPage.empty()) output::exportGridHtml(view, looks, keptPage);
    if (!tsv.empty() && !writeTsv(view, tsv)) {
        std::perror(tsv.c_str());
        return 1;
    }
    view.clickHeader(1, GridView::ClickModifier::None);
    view.groupBy(0, 0);
    view.groupBy(8, 1);
    view.collapseAll();
    t = best(1);  // collapsed before, expanded by the export
    std::printf("  sorted, grouped on two levels    wall %6.3f s  cpu %6.3f s  %7.1f MB  (%zu lines)\n", t.wall,
                t.cpu, t.mb, view.lineCount());
    t = best(repeats);
    std::printf("  the same, groups already open    wall %6.3f s  cpu %6.3f s  %7.1f MB\n", t.wall, t.cpu, t.mb);

    // The floor: as many bytes written to a file and renamed, no page made.
    {
        const std::string bytes(static_cast<std::size_t>(t.mb * 1e6), 'x');
        double wall = 1e9;
        for (int i = 0; i < repeats; ++i) {
            const auto start = std::chrono::steady_clock::now();
            platform::ReplacingFile file(page);
            for (std::size_t at = 0; at < bytes.size(); at += 1u << 20)
                file.write(std::string_view(bytes).substr(at, 1u << 20));
            file.commit(platform::ReplacingFile::Durability::Cache);
            wall = std::min(wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::printf("  writing as many bytes alone      wall %6.3f s\n", wall);
    }
    ::unlink(page.c_str());
    ::rmdir(dir.c_str());
    return 0;
}
