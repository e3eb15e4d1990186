// "Conferma" in the entry dialog with a large register (1,000,000 entries
// unless told otherwise) behind the main window's grid: each confirm runs
// the checks, stores the balance, posts the row into its due-date place,
// lets the grid and the dialog follow, and appends the next blank row.
//   entry_post_qt_bench [--rows N] [--confirms K]
// Prints key=value lines; times in milliseconds.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "data/data_file.h"
#include "data/data_module.h"
#include "data/scad_fields.h"
#include "register_generator.h"
#include "ui/entry/entry_dialog.h"
#include "ui/main/main_window.h"

namespace {

double cpuMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t rows = 1000000;
    int confirms = 300;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rows")) rows = std::strtoull(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--confirms")) confirms = std::atoi(argv[i + 1]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::setCurrentRegional(platform::RegionalSettings::italian());

    const std::string path = "/tmp/entry_post_bench_" + std::to_string(::getpid()) + ".dat";
    bench::RegisterGenerator generator;
    if (!generator.writeFile(path, rows)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    TDM1 dm;
    platform::MemTable& table = dm.ScadData;
    table.close();
    table.open();
    if (const auto read = LoadDataFile(table, path); !read.ok()) {
        std::fprintf(stderr, "%s\n", read.error().message.c_str());
        return 1;
    }
    std::remove(path.c_str());

    TFFMAIN mainWindow;
    mainWindow.resize(966, 587);
    mainWindow.show();
    TFMFSCAD dialog;
    table.moveTo(table.recordCount() / 2);

    std::vector<double> wall, cpu, withRepaint;
    std::mt19937 random(20261211);
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < confirms; ++i) {
            // What the edits write as the user leaves them: a due date
            // anywhere in the twenty years, amounts, a description.
            const platform::Date due = platform::makeDate(2015, 1, 1) + static_cast<platform::Date>(random() % 7300);
            table.field(scad::kDScadenza).setAsDate(due);
            table.field(scad::kDescrizione).setAsString("FORNITURA MATERIALE UFFICIO " + std::to_string(i));
            table.field(scad::kImportoAttivo).setAsAmount(static_cast<double>(random() % 100000) / 100);
            QCoreApplication::processEvents();

            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = cpuMs();
            dialog.BBInserisci->click();
            const double cpuEnd = cpuMs();
            const auto posted = std::chrono::steady_clock::now();
            QCoreApplication::processEvents();  // the grid and the dialog repaint
            const auto painted = std::chrono::steady_clock::now();
            wall.push_back(std::chrono::duration<double, std::milli>(posted - start).count());
            cpu.push_back(cpuEnd - cpuStart);
            withRepaint.push_back(std::chrono::duration<double, std::milli>(painted - start).count());
        }
        dialog.BBEsci->click();
    });
    const std::size_t before = table.recordCount();
    dialog.ApriInserimento();
    const std::size_t after = table.recordCount();

    std::printf("rows=%zu\n", before);
    std::printf("confirms=%d\n", confirms);
    std::printf("stored=%zu\n", after - before);
    std::printf("confirm_wall_ms_median=%.3f\n", percentile(wall, 0.5));
    std::printf("confirm_wall_ms_p95=%.3f\n", percentile(wall, 0.95));
    std::printf("confirm_wall_ms_max=%.3f\n", percentile(wall, 1.0));
    std::printf("confirm_cpu_ms_median=%.3f\n", percentile(cpu, 0.5));
    std::printf("confirm_cpu_ms_p95=%.3f\n", percentile(cpu, 0.95));
    std::printf("confirm_with_repaint_ms_median=%.3f\n", percentile(withRepaint, 0.5));
    std::printf("confirm_with_repaint_ms_p95=%.3f\n", percentile(withRepaint, 0.95));
    table.close();  // nothing to write at the end
    return after - before == static_cast<std::size_t>(confirms) ? 0 : 1;
}
