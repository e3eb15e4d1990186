// The schedule grid on a register of a million rows, driven as a user
// drives it: a click on a header (sort), a header dragged into the group-by
// box (group) and back (ungroup), a value chosen in a column's drop-down
// (filter), the filter box's remove button (clear the filter). Each figure
// runs from the mouse event to the end of the repaint of the data area, in
// wall and processor milliseconds: the first round (a text column's values
// are sorted once, on the first click that needs them) and the best of the
// rounds after it.
//   grid_click_qt_bench [--rows N] [--rounds N]
#include <QAbstractButton>
#include <QApplication>
#include <QListView>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "loaded_register.h"
#include "data/scad_fields.h"
#include "platform/dataset/data_source.h"
#include "platform/dataset/mem_table.h"
#include "platform/grid/filter_dropdown.h"
#include "platform/grid/grid_view.h"
#include "platform/qt/filter/filter_box.h"
#include "platform/qt/filter/filter_dropdown_popup.h"
#include "platform/qt/filter/filter_grid_binding.h"
#include "platform/qt/grid/grid_header.h"
#include "platform/qt/grid/grid_widget.h"
#include "ui/main/schedule_grid.h"

using namespace platform;

namespace {

// Counts the paints of the data area.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Figure {
    double firstWall = -1, firstCpu = -1;
    double wall = 1e9, cpu = 1e9;
};

void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t rows = 1000000;
    int rounds = 4;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rows")) rows = std::strtoul(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(2, std::atoi(argv[i + 1]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setCurrentRegional(RegionalSettings::italian());

    MemTable table(scad::scheduleFields());
    scad::setUpScheduleTable(table);
    table.open();
    if (!bench::loadGeneratedRegister(table, rows)) return 1;
    DataSource source(&table);

    QWidget window;
    window.resize(1280, 800);
    std::unique_ptr<qt::GridWidget> owned(createcxGrid1(source, &window));
    qt::GridWidget* grid = owned.get();
    grid->setGeometry(0, 0, 1280, 800);
    window.show();
    QApplication::processEvents();
    auto* binding = grid->findChild<qt::FilterGridBinding*>();
    auto* header = grid->findChild<qt::GridHeaderRow*>();
    auto* groupBox = grid->findChild<qt::GridGroupByBox*>();
    if (!binding || !header || !groupBox) {
        std::fprintf(stderr, "the grid lacks its header, group-by box or filter\n");
        return 1;
    }
    PaintCounter counter;
    grid->viewport()->installEventFilter(&counter);

    // Runs `act` and the event loop until the data area was painted again.
    auto timed = [&](Figure& best, const std::function<void()>& act) {
        QApplication::processEvents();
        const int before = counter.paints;
        const auto start = std::chrono::steady_clock::now();
        const double cpu = cpuSeconds();
        act();
        while (counter.paints == before) QApplication::processEvents(QEventLoop::AllEvents, 10);
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double used = (cpuSeconds() - cpu) * 1e3;
        if (best.firstWall < 0) {
            best.firstWall = wall;
            best.firstCpu = used;
        } else {
            best.wall = std::min(best.wall, wall);
            best.cpu = std::min(best.cpu, used);
        }
    };
    auto headerCentre = [&](int column) {
        return QPoint(grid->columnLeft(column) + grid->view().columnWidth(column) / 3, header->height() / 2);
    };
    auto clickHeader = [&](int column) {
        const QPoint at = headerCentre(column);
        mouse(header, QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(header, QEvent::MouseButtonRelease, at, Qt::NoButton);
    };
    // A header dragged to a point of another widget, released there.
    auto dragHeader = [&](QWidget* from, QPoint at, QWidget* to, QPoint drop) {
        const QPoint target = from->mapFromGlobal(to->mapToGlobal(drop));
        mouse(from, QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(from, QEvent::MouseMove, (at + target) / 2, Qt::LeftButton);
        mouse(from, QEvent::MouseMove, target, Qt::LeftButton);
        mouse(from, QEvent::MouseButtonRelease, target, Qt::NoButton);
    };

    const int dScad = 0, descrizione = 1, settled = 8;
    Figure sort, group, ungroup, filter, clear, sortBack, dropDown;
    for (int round = 0; round < rounds; ++round) {
        timed(sort, [&] { clickHeader(descrizione); });
        timed(group, [&] {
            dragHeader(header, headerCentre(dScad), groupBox, QPoint(20, groupBox->height() / 2));
        });
        timed(ungroup, [&] {
            dragHeader(groupBox, QPoint(20, groupBox->height() / 2), header, headerCentre(descrizione));
        });
        // The drop-down of the settled flag, its value "S" chosen.
        qt::FilterDropDownPopup* popup = nullptr;
        const auto opened = std::chrono::steady_clock::now();
        popup = binding->openDropDown(settled);
        const double openMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened).count();
        if (round == 0) dropDown.firstWall = openMs;
        else dropDown.wall = std::min(dropDown.wall, openMs);
        int chosen = -1;
        for (std::size_t i = 0; i < popup->dropDown().count(); ++i)
            if (popup->dropDown().text(i) == "S") chosen = static_cast<int>(i);
        timed(filter, [&] { popup->choose(chosen); });
        QAbstractButton* remove = binding->box()->removeButton();
        timed(clear, [&] {
            const QPoint at = remove->rect().center();
            mouse(remove, QEvent::MouseButtonPress, at, Qt::LeftButton);
            mouse(remove, QEvent::MouseButtonRelease, at, Qt::NoButton);
        });
        timed(sortBack, [&] { clickHeader(dScad); });
    }
    std::printf("grid widget, %zu rows, from the mouse to the repainted data area (ms)\n", table.recordCount());
    std::printf("  %-44s %19s %19s\n", "", "first round", "best of the others");
    std::printf("  %-44s %9s %9s %9s %9s\n", "", "wall", "processor", "wall", "processor");
    auto line = [](const char* what, const Figure& f) {
        std::printf("  %-44s %9.1f %9.1f %9.1f %9.1f\n", what, f.firstWall, f.firstCpu, f.wall, f.cpu);
    };
    line("click on Descrizione: sorted", sort);
    line("D.Scad. dragged to the group-by box: grouped", group);
    line("D.Scad. dragged back to the header: ungrouped", ungroup);
    line("\"S\" chosen in the drop-down of S: filtered", filter);
    line("the filter box's remove button: filter cleared", clear);
    line("click on D.Scad.: sorted back", sortBack);
    std::printf("  %-44s %9.1f %9s %9.1f\n", "drop-down of S opened", dropDown.firstWall, "", dropDown.wall);
    return 0;
}
