// The preview's pages to and from files: a PDF or the report's own file,
// with the dialogs that choose them and the boxes that say why they failed.
#include "platform/qt/report/report_preview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QTimer>

#include "platform/files/file_reader.h"
#include "platform/qt/app/busy_cursor.h"
#include "platform/qt/app/message_boxes.h"
#include "platform/qt/report/report_page_view.h"
#include "platform/qt/report/report_painter.h"
#include "platform/qt/report/report_printing.h"
#include "platform/report/report_file.h"

namespace platform::qt {

namespace {

constexpr std::size_t kPagesShownSaving = 200;  // a save this long shows its progress at once

} // namespace

FileResult<void> ReportPreview::saveReportTo(const QString& path)
{
    if (saving_)
        return FileError{"salvataggio già in corso", 0, FileFault::Cancelled};
    QProgressDialog progress(QStringLiteral("Saving the report..."), QStringLiteral("Cancel"), 0, 100, this);
    progress.setWindowTitle(QStringLiteral("Save Report"));
    // Nothing may change or close these pages while they are written.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(300);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // A long report shows its progress from the start.
    if (pageCount() >= kPagesShownSaving)
        progress.show();
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    auto keepGoing = [&](std::size_t done, std::size_t total) {
        if (sinceEvents.elapsed() >= 30) {
            progress.setValue(total > 0 ? static_cast<int>(done * 100 / total) : 100);
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        return !progress.wasCanceled();
    };
    saving_ = true;
    updateCommands();
    FileResult<void> saved = path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                                 ? writeReportPdf(pages(), path, keepGoing)
                                 : report::saveReportFile(pages(), path.toStdString(), keepGoing);
    saving_ = false;
    updateCommands();
    view_->update();  // the page on show is laid out again
    return saved;
}

FileResult<void> ReportPreview::loadReportFrom(const QString& path)
{
    FileResult<report::Document> loaded = report::loadReportFile(path.toStdString());
    if (!loaded.ok())
        return std::move(loaded.error());
    slicer_->stop();
    loadedPages_.reset();
    loaded_ = std::move(loaded).value();
    loadedPages_.emplace(*loaded_);
    page_ = 0;
    progressLabel_->clear();
    relayoutView();
    updateStatus();
    updateCommands();
    return {};
}

void ReportPreview::saveReport()
{
    if (running())
        return;
    const QString pdf = QStringLiteral("PDF document (*.pdf)");
    const QString pages = QStringLiteral("Report pages (*.%1)").arg(QLatin1String(report::kReportFileExtension));
    QString filter = pdf;
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Report"), QString(),
                                                pdf + QStringLiteral(";;") + pages, &filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += filter == pdf ? QStringLiteral(".pdf") : QStringLiteral(".") + QLatin1String(report::kReportFileExtension);
    FileResult<void> saved;
    {
        const BusyCursor busy;
        saved = saveReportTo(path);
    }
    // A save the user stopped is no failure: nothing to tell.
    if (saved.ok() || saved.error().fault == FileFault::Cancelled)
        return;
    // The writers give the reason alone; the file is named here, once.
    QString reason = QString::fromStdString(saved.error().message);
    if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
    const QString text = QStringLiteral("Il report non è stato salvato in \"%1\": %2.").arg(path, reason);
    showWarning(this, QStringLiteral("Save Report"), text);
}

void ReportPreview::loadReport()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Load Report"), QString(),
        QStringLiteral("Report pages (*.%1)").arg(QLatin1String(report::kReportFileExtension)));
    if (path.isEmpty())
        return;
    const FileResult<void> loaded = loadReportFrom(path);
    if (loaded.ok())
        return;
    // The reader gives the reason; the file is named here, once.
    const FileError& error = loaded.error();
    const std::string name = QFileInfo(path).fileName().toStdString();
    std::string text;
    if (error.fault == FileFault::Open || error.fault == FileFault::NotRegular || error.fault == FileFault::TooLarge
        || error.line == 0)
        text = unreadFileMessage("il file del report", name, error);
    else
        text = "Il file \"" + name + "\" non contiene un report valido (riga " + std::to_string(error.line) + ": "
               + error.message + ").";
    showWarning(this, QStringLiteral("Load Report"), QString::fromStdString(text));
}

} // namespace platform::qt
