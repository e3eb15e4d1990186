#pragma once
// Sending a report to the printer: the printer its settings name, the
// choices of the print dialog kept in those settings, and printing a run's
// pages or pages as they stand.
#include <QString>
#include <memory>

#include "platform/report/report_definition.h"
#include "platform/report/report_pages.h"

class QPrinter;
class QWidget;

namespace platform::qt {

// A printer set up from the report's settings and page: the named printer,
// or the desktop's default one; none when no printer is available.
std::unique_ptr<QPrinter> printerFor(const report::Report& report);
// Why printerFor gives none: no default printer, or the named one gone.
QString missingPrinterReason(const report::Report& report);

// Shows the report's settings in `printer` for a print dialog, and stores
// what the dialog chose back (printer, copies, range, orientation).
void applyPrinterSettings(QPrinter& printer, const report::Report& report);
void storePrinterChoices(const QPrinter& printer, report::Report& report);

enum class PrintOutcome { Printed, Cancelled, Failed };

// Prints the pages of the settings' range (a run is walked to its end
// first) under the printing-progress window, which stays on top of the
// program without blocking it; events go on being processed meanwhile.
// "Cancel" takes the whole job back: nothing of it is printed. So does
// `owner` going away (its window closed) before the job is complete.
PrintOutcome printReport(QPrinter& printer, const report::PrinterSettings& settings, report::ReportPages& pages,
                         QWidget* owner);

} // namespace platform::qt
