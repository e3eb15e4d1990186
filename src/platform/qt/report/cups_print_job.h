#pragma once
// A job on the print server that exists from the moment printing starts
// and receives its document only when every page has been made: "Cancel"
// then takes the job back whole, and nothing of it reaches the printer.
// (Qt's own CUPS printing hands its file over when the painter ends, and
// cannot abort.)
#include <QByteArray>
#include <QString>

class QPrinter;

namespace platform::qt {

class CupsPrintJob {
public:
    // Creates the job on `printer` (its destination, copies, page size,
    // sides and orientation) named `title`; failed() tells when the server
    // refused it.
    CupsPrintJob(const QPrinter& printer, const QString& title);
    // A job neither sent nor cancelled is cancelled.
    ~CupsPrintJob();
    CupsPrintJob(const CupsPrintJob&) = delete;
    CupsPrintJob& operator=(const CupsPrintJob&) = delete;

    bool failed() const { return id_ <= 0; }
    int id() const { return id_; }
    // Sends the PDF file as the job's document; the job then prints.
    bool send(const QString& pdfPath);
    void cancel();

private:
    QByteArray destination_;
    int id_ = 0;
    bool done_ = false;
};

} // namespace platform::qt
