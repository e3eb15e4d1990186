/*
 * Holds the report definition made at construction and opens one preview of it at a time over the
 * schedule table. A QPointer tracks the open preview and becomes null once that window is
 * destroyed. ApriAnteprima then waits in a local event loop until that happens or the application
 * quits.
 */
#include "ui/report/report_form.h"

#include <QApplication>
#include <QEventLoop>

#include "data/data_module.h"
#include "output/report_scadenzario.h"
#include "platform/qt/report/report_fonts.h"
#include "platform/qt/report/report_preview.h"
#include "platform/report/mem_table_source.h"
#include "ui/main/main_window.h"

TFFQRSTSCAD* FFQRSTSCAD = nullptr;

TFFQRSTSCAD::TFFQRSTSCAD(QObject* parent) : QObject(parent), QRSTScad(output::makeQRSTScad()) {}

TFFQRSTSCAD::~TFFQRSTSCAD()
{
    // The QPointer yields null once the preview is gone, and deleting null does nothing.
    delete preview_.data();
}

platform::MemTable* TFFQRSTSCAD::table() const
{
    if (table_)
        return table_;
    // With neither a set table nor DM1 this is null, and ApriAnteprima then opens nothing.
    return DM1 ? &DM1->ScadData : nullptr;
}

platform::qt::ReportPreview* TFFQRSTSCAD::preview() const
{
    return preview_.data();
}

void TFFQRSTSCAD::ApriAnteprima()
{
    using namespace platform;
    if (preview_) {
        preview_->raise();
        preview_->activateWindow();
        return;
    }
    MemTable* table = this->table();
    if (!table)
        return;
    auto makeRun = [table](const report::Report& definition) {
        return std::make_unique<report::ReportRun>(definition, std::make_unique<report::MemTableSource>(*table),
                                                   qt::qtTextMeasurer());
    };
    // A child window of the main window: it closes with it, and it does not
    // keep the program running on its own.
    auto* preview = new qt::ReportPreview(QRSTScad, makeRun, FFMAIN);
    preview_ = preview;
    preview->start();
    preview->showMaximized();

    // The wait ends when the preview is destroyed; aboutToQuit also ends it, so quitting is not
    // held up by this call.
    QEventLoop loop;
    connect(preview, &QObject::destroyed, &loop, &QEventLoop::quit);
    connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    loop.exec();
}
