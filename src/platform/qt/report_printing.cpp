/*
 * Carries the report's printer settings to a QPrinter and back, picks the printer a report should
 * go to, and prints either a run still making pages or a finished document. printReport
 * interleaves short slices of the run with painting the pages already complete through
 * paintReportPages, and keeps events flowing so the progress window can cancel the job. printerFor
 * calls applyPrinterSettings to show the stored choices; storePrinterChoices writes back what a
 * dialog changed.
 */
#include "platform/qt/report_printing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <limits>

#include "platform/qt/print_progress.h"
#include "platform/qt/report_painter.h"
#include "platform/qt/cp1252_text.h"

namespace platform::qt {
void applyPrinterSettings(QPrinter& printer, const report::Report& report)
{
    const report::PrinterSettings& s = report.printer;
    // An output file wins over a printer name; with neither, the printer keeps whatever
    // destination it already had.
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
    // Full page: coordinates start at the paper's corner rather than inside the printable margin.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QSizeF(report.page.paperWidth, report.page.paperLength), QPageSize::Millimeter,
                                  QString(), QPageSize::FuzzyOrientationMatch));
    printer.setPageOrientation(report.page.orientation == report::Orientation::Landscape ? QPageLayout::Landscape
                                                                                        : QPageLayout::Portrait);
    // A range is set when either end is given: first 3 with last 0 prints 3 to 3, and first 0 with
    // last 5 prints 1 to 5.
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
    // A PDF target counts only with a file name; otherwise the printer name is kept and the file
    // cleared, so the two are never both set.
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
        // All pages is stored as 0 for both ends, which applyPrinterSettings reads back as
        // AllPages.
        s.firstPage = s.lastPage = 0;
    }
    s.duplex = printer.duplex() != QPrinter::DuplexNone;
    report.page.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape
                                  ? report::Orientation::Landscape
                                  : report::Orientation::Portrait;
}

std::unique_ptr<QPrinter> printerFor(const report::Report& report)
{
    // Only a real printer has to exist, since a file target needs none; an empty stored name means
    // the default printer, and when none is configured the result is null.
    if (report.printer.outputFileName.empty()) {
        const QString name = report.printer.printerName.empty() ? QPrinterInfo::defaultPrinterName()
                                                                : QString::fromStdString(report.printer.printerName);
        if (name.isEmpty() || QPrinterInfo::printerInfo(name).isNull())
            return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The default is named explicitly because applyPrinterSettings leaves the destination alone
    // when both settings are empty.
    if (report.printer.outputFileName.empty() && report.printer.printerName.empty())
        printer->setPrinterName(QPrinterInfo::defaultPrinterName());
    applyPrinterSettings(*printer, report);
    return printer;
}

PrintOutcome printReport(QPrinter& printer, const report::PrinterSettings& settings, report::ReportRun* run,
                         const report::Document* pages, QWidget* parent)
{
    // Settings count pages from 1 and the document from 0; a lastPage of 0 means no upper end.
    const std::size_t first = settings.firstPage > 0 ? static_cast<std::size_t>(settings.firstPage - 1) : 0;
    const std::size_t last = settings.lastPage > 0 ? static_cast<std::size_t>(settings.lastPage - 1)
                                                   : std::numeric_limits<std::size_t>::max();
    const report::Document& doc = run ? run->document() : *pages;

    QPainter painter;
    if (!painter.begin(&printer))
        return PrintOutcome::Failed;

    PrintProgressWindow progress(parent);
    progress.show();
    std::size_t next = first;
    bool sheetStarted = false;
    for (;;) {
        if (run && !run->finished()) {
            QElapsedTimer slice;
            slice.start();
            // Each slice calls step(256) for about 40 ms, so that events are handled between
            // slices.
            while (!run->finished() && slice.elapsed() < 40)
                run->step(256);
        }
        const bool allMade = !run || run->finished();
        // A page is complete once the next one has begun or the run is over.
        while (next <= last && next < doc.pageCount() && (allMade || next + 1 < doc.pageCount())) {
            // Each page after the first one painted needs a new sheet; a failed newPage ends the
            // job as Failed.
            if (sheetStarted && !printer.newPage()) {
                painter.end();
                return PrintOutcome::Failed;
            }
            paintReportPages(painter, printer, doc, next, next);
            sheetStarted = true;
            ++next;
        }
        // Done once past the range's end, or once the run is over and every page it made has been
        // printed.
        const bool done = next > last || (allMade && next >= doc.pageCount());
        // The run's own percent is shown while it works; otherwise the share of pages printed, so
        // page 3 of 12 gives 25.
        progress.setProgress(run && !done ? run->progressPercent()
                             : done       ? 100
                                          : static_cast<int>(next * 100 / std::max<std::size_t>(1, doc.pageCount())));
        // Lets the progress window register a Cancel press; abort then drops the job.
        QCoreApplication::processEvents();
        if (progress.cancelled()) {
            printer.abort();
            painter.end();
            return PrintOutcome::Cancelled;
        }
        if (done)
            break;
    }
    painter.end();
    return PrintOutcome::Printed;
}

} // namespace platform::qt
