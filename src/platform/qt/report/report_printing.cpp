/*
 * Maps a report's printer settings onto a QPrinter and back, finds a printer for a report, and
 * prints its pages. applyPrinterSettings fills a printer before the print dialog, and
 * storePrinterChoices writes the dialog's choices back into the template. printerFor checks that
 * the named or default printer exists before building a configured printer. printReport runs a
 * report run to its end, clamps the 1-based page range, and paints through paintReportPages behind
 * a progress window. For native output it spools into a temporary file, which a CupsPrintJob
 * receives only once it is complete.
 */
#include "platform/qt/report/report_printing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <memory>

#include "platform/qt/report/cups_print_job.h"
#include "platform/qt/report/print_progress.h"
#include "platform/qt/report/report_painter.h"
#include "platform/qt/app/cp1252_text.h"
#include "platform/report/report_run.h"

namespace platform::qt {
void applyPrinterSettings(QPrinter& printer, const report::Report& report)
{
    const report::PrinterSettings& s = report.printer;
    // An output file takes precedence over a printer name. When both are empty, the printer keeps
    // its own format and name.
    if (!s.outputFileName.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(s.outputFileName));
    } else if (!s.printerName.empty()) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(QString::fromStdString(s.printerName));
    }
    printer.setDocName(fromCp1252(report.title));
    printer.setCopyCount(s.copies);
    printer.setDuplex(s.duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    printer.setPaperSource(QPrinter::Auto);
    // Full page puts the painter's origin at the paper's corner, which paintReportPages requires.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QSizeF(report.page.paperWidth, report.page.paperLength), QPageSize::Millimeter,
                                  QString(), QPageSize::FuzzyOrientationMatch));
    printer.setPageOrientation(report.page.orientation == report::Orientation::Landscape ? QPageLayout::Landscape
                                                                                        : QPageLayout::Portrait);
    // Example: firstPage 3 with lastPage 0 prints 3 to 3; firstPage 0 with lastPage 5 prints 1 to
    // 5; both 0 prints all pages.
    if (s.firstPage > 0 || s.lastPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(std::max(1, s.firstPage), s.lastPage > 0 ? s.lastPage : std::max(1, s.firstPage));
    } else {
        printer.setPrintRange(QPrinter::AllPages);
    }
}

void storePrinterChoices(const QPrinter& printer, report::Report& report)
{
    report::PrinterSettings& s = report.printer;
    // PDF output is kept only when a file name was given; otherwise the printer name is stored and
    // the file name cleared.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        s.outputFileName = printer.outputFileName().toStdString();
        s.printerName.clear();
    } else {
        s.outputFileName.clear();
        s.printerName = printer.printerName().toStdString();
    }
    s.copies = std::max(1, printer.copyCount());
    if (printer.printRange() == QPrinter::PageRange) {
        s.firstPage = printer.fromPage();
        s.lastPage = printer.toPage();
    } else {
        // 0 and 0 stand for "all pages", as applyPrinterSettings reads them.
        s.firstPage = s.lastPage = 0;
    }
    s.duplex = printer.duplex() != QPrinter::DuplexNone;
    report.page.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape
                                  ? report::Orientation::Landscape
                                  : report::Orientation::Portrait;
}

std::unique_ptr<QPrinter> printerFor(const report::Report& report)
{
    // Output to a file needs no installed printer; otherwise the named printer, or the default
    // one, must be known to the system.
    if (report.printer.outputFileName.empty()) {
        const QString name = report.printer.printerName.empty() ? QPrinterInfo::defaultPrinterName()
                                                                : QString::fromStdString(report.printer.printerName);
        if (name.isEmpty() || QPrinterInfo::printerInfo(name).isNull())
            return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // With no printer named, the default is set explicitly, since applyPrinterSettings names a
    // printer only when one is stored.
    if (report.printer.outputFileName.empty() && report.printer.printerName.empty())
        printer->setPrinterName(QPrinterInfo::defaultPrinterName());
    applyPrinterSettings(*printer, report);
    return printer;
}

QString missingPrinterReason(const report::Report& report)
{
    if (report.printer.printerName.empty())
        return QStringLiteral("Nessuna stampante predefinita: sceglierne una, o un file, con \"Printer setup\".");
    return QStringLiteral("La stampante \"%1\" non è disponibile: sceglierne un'altra con \"Printer setup\".")
        .arg(QString::fromStdString(report.printer.printerName));
}

PrintOutcome printReport(QPrinter& printer, const report::PrinterSettings& settings, report::ReportPages& pages,
                         QWidget* owner)
{
    // A run still making pages is finished first, so that pageCount() is final.
    if (auto* run = dynamic_cast<report::ReportRun*>(&pages))
        run->runToEnd();
    const std::size_t count = pages.pageCount();
    // Settings are 1-based and this index is 0-based. Example: range 3..10 with 5 pages gives
    // first 2 and last 4, so total is 3.
    const std::size_t first = settings.firstPage > 0 ? static_cast<std::size_t>(settings.firstPage - 1) : 0;
    if (count == 0)
        return PrintOutcome::Printed;
    const std::size_t last =
        (settings.lastPage > 0 ? std::min(count, static_cast<std::size_t>(settings.lastPage)) : count) - 1;
    // An inverted range prints nothing and still counts as printed, as an empty report does.
    if (first > last)
        return PrintOutcome::Printed;

    // To the print server the pages go first into a file of the job's own;
    // the job gets it only once it is whole.
    const bool toServer = printer.outputFormat() == QPrinter::NativeFormat;
    std::unique_ptr<CupsPrintJob> job;
    QTemporaryDir spool;
    if (toServer) {
        job = std::make_unique<CupsPrintJob>(printer, printer.docName());
        if (job->failed() || !spool.isValid())
            return PrintOutcome::Failed;
        // A name without ".pdf" keeps the printer's own format and settings.
        printer.setOutputFileName(spool.filePath(QStringLiteral("job.prn")));
    }
    const QString outputFile = printer.outputFileName();

    // processEvents may close and delete the owner window; `alive` then turns null, and the job
    // stops as cancelled.
    QPointer<QWidget> alive(owner);
    PrintProgressWindow progress(owner);
    progress.show();
    QPainter painter;
    if (!painter.begin(&printer))
        return PrintOutcome::Failed;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    std::size_t done = 0;
    const std::size_t total = last - first + 1;
    const bool painted = paintReportPages(painter, printer, pages, first, last, [&] {
        // Keep the program answering, and look for "Cancel", a few times a second.
        if (done > 0 && sinceEvents.elapsed() >= 30) {
            progress.setProgress(static_cast<int>(done * 100 / total));
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        ++done;
        return !progress.cancelled() && !alive.isNull();
    });
    painter.end();
    // A stopped or failed job is cancelled, or the partly written output file is removed.
    if (!painted) {
        if (job)
            job->cancel();
        else if (!outputFile.isEmpty())
            QFile::remove(outputFile);  // a file the job wrote in part is no print
        return progress.cancelled() || alive.isNull() ? PrintOutcome::Cancelled : PrintOutcome::Failed;
    }
    progress.setProgress(100);
    // The spool file reaches the server only after every page has been painted.
    if (job && !job->send(outputFile))
        return PrintOutcome::Failed;
    return PrintOutcome::Printed;
}

} // namespace platform::qt
