/*
 * Creates a CUPS job in the constructor from the QPrinter's settings, turned into CUPS option
 * pairs. send() later streams a PDF file into that job, and cancel() removes it instead. done_
 * marks a job that has finished either way, so neither method acts on it again, and the destructor
 * cancels a job that never got that far. Every call goes through the default CUPS connection.
 */
#include "platform/qt/report/cups_print_job.h"

#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <cups/cups.h>
#include <utility>
#include <vector>

namespace platform::qt {

namespace {

// The options Qt's own CUPS printing passes for the same settings.
std::vector<std::pair<QByteArray, QByteArray>> jobOptions(const QPrinter& printer)
{
    std::vector<std::pair<QByteArray, QByteArray>> options;
    const QPageLayout layout = printer.pageLayout();
    options.emplace_back("media", layout.pageSize().key().toLocal8Bit());
    // The copy count, and collation with it, is passed only for more than one copy.
    if (printer.copyCount() > 1) {
        options.emplace_back("copies", QByteArray::number(printer.copyCount()));
        if (printer.collateCopies())
            options.emplace_back("Collate", "True");
    }
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    // Automatic duplex flips landscape pages on the short edge and portrait pages on the long
    // edge.
    switch (printer.duplex()) {
    case QPrinter::DuplexNone: options.emplace_back("sides", "one-sided"); break;
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
        break;
    case QPrinter::DuplexLongSide: options.emplace_back("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: options.emplace_back("sides", "two-sided-short-edge"); break;
    }
    if (landscape)
        options.emplace_back("landscape", "");
    return options;
}

} // namespace

CupsPrintJob::CupsPrintJob(const QPrinter& printer, const QString& title)
{
    // A printer instance ("name/instance") prints on its printer.
    destination_ = printer.printerName().section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    const auto options = jobOptions(printer);
    std::vector<cups_option_t> cupsOptions;
    // The entries point into the byte arrays held by `options`, which live until the constructor
    // ends, past cupsCreateJob.
    for (const auto& option : options)
        cupsOptions.push_back(
            cups_option_t{const_cast<char*>(option.first.constData()), const_cast<char*>(option.second.constData())});
    // A refused job gets id 0, and failed() then reports it.
    id_ = cupsCreateJob(CUPS_HTTP_DEFAULT, destination_.constData(), title.toLocal8Bit().constData(),
                        int(cupsOptions.size()), cupsOptions.data());
}

CupsPrintJob::~CupsPrintJob()
{
    if (!done_)
        cancel();
}

bool CupsPrintJob::send(const QString& pdfPath)
{
    // A refused job, or one already sent or cancelled, takes no document.
    if (failed() || done_)
        return false;
    QFile file(pdfPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The final 1 marks this as the job's last document.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, destination_.constData(), id_, "report", CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE)
        return false;
    bool written = true;
    // Copies in 64 KiB chunks; an empty read or a chunk the server does not accept ends the loop.
    while (written && !file.atEnd()) {
        const QByteArray chunk = file.read(1 << 16);
        written = !chunk.isEmpty() &&
                  cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), std::size_t(chunk.size())) ==
                      HTTP_STATUS_CONTINUE;
    }
    // The request is finished even after a failed write. The job counts as done only when both
    // steps succeeded, and otherwise the destructor still cancels it.
    const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, destination_.constData()) == IPP_STATUS_OK;
    done_ = written && finished;
    return done_;
}

void CupsPrintJob::cancel()
{
    if (failed() || done_)
        return;
    // After cancelling, done_ is set so the job is not cancelled a second time, including by the
    // destructor.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, destination_.constData(), id_, 0);
    done_ = true;
}

} // namespace platform::qt
