// The grid widget over a million rows: painting the data area at the top,
// the middle and the end of the register, as scrolling does page by page.
// Prints processor milliseconds per page.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <cstdio>
#include <ctime>
#include <memory>
#include <random>

#include "data/scad_fields.h"
#include "platform/dataset/data_source.h"
#include "platform/dataset/mem_table.h"
#include "platform/grid/grid_view.h"
#include "platform/qt/grid/grid_widget.h"
#include "ui/main/schedule_grid.h"

using namespace platform;

namespace {

// Processor time used by the whole process so far, in milliseconds, so time spent waiting is not
// counted.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen when QApplication is constructed, so this must be set first;
    // offscreen lets the widget paint with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MemTable table(scad::scheduleFields());
    scad::setUpScheduleTable(table);
    table.open();
    // A fixed seed, so each run loads the same rows and the figures compare from run to run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> day(0, 3650), amt(0, 100000);
    table.beginBulkLoad();
    for (int i = 0; i < 1000000; ++i) {
        table.append();
        // Dates fall from makeDate(2020, 1, 1) up to 3650 days after it.
        table.field(0).setAsDate(makeDate(2020, 1, 1) + day(rng));
        table.field(1).setAsString("Fattura fornitore " + std::to_string(amt(rng)));
        // Amounts run from 0.00 to 1000.00 in steps of 0.01.
        table.field(5).setAsAmount(amt(rng) / 100.0);
        table.field(6).setAsAmount(amt(rng) / 100.0);
        table.post();
    }
    table.endBulkLoad();
    DataSource source(&table);

    std::unique_ptr<qt::GridWidget> grid(createcxGrid1(source, nullptr));
    grid->resize(1200, 800);
    grid->show();
    // Lets the show and resize take effect, so the viewport has its final size before the pixmap
    // is sized from it.
    QApplication::processEvents();
    QPixmap target(grid->viewport()->size());
    auto pages = [&](const char* what) {
        QScrollBar* bar = grid->verticalScrollBar();
        const int steps = 60;
        double t0 = cpuMs();
        for (int i = 0; i < steps; ++i) {
            // Page i of 60 lands at maximum * i / 59, so the first page is the top and the last is
            // the end; the product is taken in long long so it cannot overflow int. For example,
            // maximum 999960 and i 30 give 508454.
            bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * i / (steps - 1)));
            grid->viewport()->render(&target);
        }
        // The figure is the total processor time divided by the 60 pages.
        std::printf("  %-36s %8.2f ms per page\n", what, (cpuMs() - t0) / steps);
    };
    std::printf("grid widget, 1000000 rows, %d lines in sight\n", grid->visibleLineCount());
    pages("table order");
    grid->view().clickHeader(1, grid::GridView::ClickModifier::None);
    pages("sorted by Descrizione");
    grid->view().groupBy(0, 0);
    // All groups are expanded so that the pages show data rows as well as group lines.
    grid->view().expandAll();
    pages("grouped by D.Scad., expanded");
    return 0;
}
