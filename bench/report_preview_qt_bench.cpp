// The print preview of a large register: time from "Stampa TOTALE" to the
// first page painted on screen, how long the event loop is kept from other
// work while the remaining pages are made (the longest gap between two turns
// of a 1 ms timer), and the whole run. Usage: report_preview_qt_bench [rows]
// (default 1000000); runs on the offscreen platform unless told otherwise.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "data/scad_fields.h"
#include "report_sample_register.h"
#include "output/qt/ffqrstscad.h"
#include "platform/qt/report_preview.h"

using namespace platform;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    setCurrentRegional(RegionalSettings::italian());
    MemTable table(scad::scheduleFields());
    table.setSortedField("d_scadenza");
    table.open();
    fillSampleRegister(table, rows);

    TFFQRSTSCAD form;
    form.setTable(&table);
    QElapsedTimer clock;
    double firstPageMs = -1, runMs = -1;
    qint64 longestGap = 0, lastTick = 0;
    std::vector<qint64> gaps;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (ticks++ > 0) {
            longestGap = std::max(longestGap, now - lastTick);
            gaps.push_back(now - lastTick);
        }
        lastTick = now;
    });
    QTimer::singleShot(0, [&] {
        qt::ReportPreview* preview = form.preview();
        // The first page is on screen once the window has painted.
        preview->repaint();
        firstPageMs = clock.nsecsElapsed() / 1e6;
        lastTick = clock.elapsed();
        ticker.start();
        QObject::connect(preview, &qt::ReportPreview::runFinished, [&, preview] {
            runMs = clock.nsecsElapsed() / 1e6;
            ticker.stop();
            std::printf("pages: %zu\n", preview->pageCount());
            preview->close();
        });
    });
    clock.start();
    form.ApriAnteprima();

    std::printf("rows: %d\n", rows);
    std::printf("Stampa TOTALE to first page painted: %.1f ms\n", firstPageMs);
    std::printf("longest wait of the event loop while pages were made: %lld ms (%d timer turns)\n",
                static_cast<long long>(longestGap), ticks);
    if (!gaps.empty()) {
        std::sort(gaps.begin(), gaps.end());
        std::printf("wait of the event loop: median %lld ms, 99th percentile %lld ms\n",
                    static_cast<long long>(gaps[gaps.size() / 2]), static_cast<long long>(gaps[gaps.size() * 99 / 100]));
    }
    std::printf("whole run in the preview: %.0f ms\n", runMs);
    return 0;
}
