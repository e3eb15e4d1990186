#pragma once
// Sending a report to the printer: the printer its settings name, the
// choices of the print dialog kept in those settings, and printing either a
// fresh run (pages painted as they are made) or pages as they stand.
#include <memory>

#include "platform/report/report_definition.h"
#include "platform/report/report_document.h"
#include "platform/report/report_run.h"

class QPrinter;
class QWidget;

namespace platform::qt {

// A printer set up from the report's settings and page: the named printer,
// or the desktop's default one; none when no printer is available.
std::unique_ptr<QPrinter> printerFor(const report::Report& report);

// Shows the report's settings in `printer` for a print dialog, and stores
// what the dialog chose back (printer, copies, range, orientation).
void applyPrinterSettings(QPrinter& printer, const report::Report& report);
void storePrinterChoices(const QPrinter& printer, report::Report& report);

enum class PrintOutcome { Printed, Cancelled, Failed };

// Prints the pages of the report's range under the printing-progress
// window. With `run`, pages are painted as the run makes them (and the run
// stops once the range is printed); otherwise `pages` are printed as they
// stand.
PrintOutcome printReport(QPrinter& printer, const report::PrinterSettings& settings, report::ReportRun* run,
                         const report::Document* pages, QWidget* parent);

} // namespace platform::qt
