// The print preview of a large register: time from "Stampa TOTALE" to the
// first page painted on screen, to the final page count, how long the event
// loop is kept from other work while the pages are counted (the longest gap
// between two turns of a 1 ms timer), the memory the program holds while
// the preview is open against the memory of the loaded register, the time
// to show a page wherever the user jumps, and "Save Report" to PDF of a
// register of a tenth of the rows (1,819 pages for 100,000).
// Usage: report_preview_qt_bench [rows [saved.pdf]]  (default 1000000 rows;
// the PDF is kept only when named); runs on the offscreen platform unless
// told otherwise. Prints key=value lines too.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cpu_time.h"
#include "data/scad_fields.h"
#include "report_sample_register.h"
#include "ui/report/report_form.h"
#include "platform/qt/report/report_preview.h"

using namespace platform;

namespace {

// Resident memory of this process in MB ("VmRSS"), or its peak ("VmHWM").
double memoryMb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

struct PreviewFigures {
    double firstPageMs = -1, countMs = -1, slowestJumpMs = 0, slowestJumpCpuMs = 0, lastPageMs = 0, saveMs = -1, saveCpuMs = -1;
    qint64 longestGap = 0;
    double openMb = 0;
    std::size_t pages = 0;
};

PreviewFigures measure(MemTable& table, const QString& savePdf)
{
    PreviewFigures f;
    TFFQRSTSCAD form;
    form.setTable(&table);
    QElapsedTimer clock;
    qint64 lastTick = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (ticks++ > 0)
            f.longestGap = std::max(f.longestGap, now - lastTick);
        lastTick = now;
    });
    auto afterCount = [&](qt::ReportPreview* preview) {
        f.pages = preview->pageCount();
        // Jumps as a user makes them: last page, first, the middle, and on.
        std::vector<std::size_t> jumps{f.pages - 1, 0, f.pages / 2, 1, f.pages / 3, f.pages - 2, f.pages * 3 / 4};
        for (std::size_t page : jumps) {
            QElapsedTimer jump;
            jump.start();
            const double cpu = cpuSeconds();
            preview->showPage(page);
            preview->grab();  // the window painted whole, the page laid out for it
            const double ms = jump.nsecsElapsed() / 1e6;
            f.slowestJumpCpuMs = std::max(f.slowestJumpCpuMs, (cpuSeconds() - cpu) * 1e3);
            f.slowestJumpMs = std::max(f.slowestJumpMs, ms);
            if (page == f.pages - 1)
                f.lastPageMs = ms;
        }
        f.openMb = memoryMb("VmRSS:");
        if (!savePdf.isEmpty()) {
            QElapsedTimer save;
            save.start();
            const double cpu = cpuSeconds();
            if (const auto saved = preview->saveReportTo(savePdf); !saved.ok())
                std::fprintf(stderr, "save failed: %s\n", saved.error().message.c_str());
            else {
                f.saveMs = save.nsecsElapsed() / 1e6;
                f.saveCpuMs = (cpuSeconds() - cpu) * 1e3;
            }
        }
        preview->close();
    };
    QTimer::singleShot(0, [&] {
        qt::ReportPreview* preview = form.preview();
        preview->repaint();  // the first page is on screen once the window has painted
        f.firstPageMs = clock.nsecsElapsed() / 1e6;
        lastTick = clock.elapsed();
        if (!preview->running()) {
            f.countMs = f.firstPageMs;
            afterCount(preview);
            return;
        }
        ticker.start();
        QObject::connect(preview, &qt::ReportPreview::runFinished, [&, preview] {
            f.countMs = clock.nsecsElapsed() / 1e6;
            ticker.stop();
            afterCount(preview);
        });
    });
    clock.start();
    form.ApriAnteprima();
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    setCurrentRegional(RegionalSettings::italian());
    QTemporaryDir dir;

    const double baseMb = memoryMb("VmRSS:");
    double registerMb = 0;
    PreviewFigures big;
    {
        MemTable table(scad::scheduleFields());
        scad::setUpScheduleTable(table);
        table.open();
        fillSampleRegister(table, rows);
        registerMb = memoryMb("VmRSS:") - baseMb;
        big = measure(table, QString());
    }
    PreviewFigures tenth;
    {
        MemTable table(scad::scheduleFields());
        scad::setUpScheduleTable(table);
        table.open();
        fillSampleRegister(table, std::max(1, rows / 10));
        tenth = measure(table, argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("report.pdf")));
    }

    const double openMb = big.openMb - baseMb;
    std::printf("rows: %d, pages: %zu\n", rows, big.pages);
    std::printf("Stampa TOTALE to first page painted: %.1f ms\n", big.firstPageMs);
    std::printf("Stampa TOTALE to the final page count: %.1f ms\n", big.countMs);
    std::printf("longest wait of the event loop while pages were counted: %lld ms\n",
                static_cast<long long>(big.longestGap));
    std::printf("slowest page shown after a jump: %.1f ms wall, %.1f ms processor (last page: %.1f ms wall)\n",
                big.slowestJumpMs, big.slowestJumpCpuMs, big.lastPageMs);
    std::printf("memory with the preview open: %.1f MB; loaded register: %.1f MB; ratio %.2f\n", openMb, registerMb,
                registerMb > 0 ? openMb / registerMb : 0.0);
    std::printf("Save Report to PDF, %zu pages: %.0f ms wall, %.0f ms processor\n", tenth.pages, tenth.saveMs,
                tenth.saveCpuMs);
    std::printf("first_page_ms=%.1f\ncount_ms=%.1f\njump_ms=%.1f\njump_cpu_ms=%.1f\nlast_page_ms=%.1f\nopen_mb=%.1f\nregister_mb=%.1f\n"
                "open_per_register=%.2f\nsave_pages=%zu\nsave_pdf_ms=%.0f\nsave_pdf_cpu_ms=%.0f\n",
                big.firstPageMs, big.countMs, big.slowestJumpMs, big.slowestJumpCpuMs, big.lastPageMs, openMb, registerMb,
                registerMb > 0 ? openMb / registerMb : 0.0, tenth.pages, tenth.saveMs, tenth.saveCpuMs);
    return 0;
}
