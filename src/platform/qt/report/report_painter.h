#pragma once
// Paints laid-out report pages: on screen, on a printer and into a PDF.
#include <QSizeF>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>

#include "platform/files/file_error.h"
#include "platform/report/report_document.h"
#include "platform/report/report_pages.h"

class QPainter;
class QPagedPaintDevice;

namespace platform::qt {

// Paints page `index` in units of pixels at 96 dpi with its top-left corner
// at the origin, on a white sheet; the caller scales to the device.
void paintReportPage(QPainter& painter, const report::Document& document, std::size_t index);
// The same for a page laid out apart; `format` gives its size and styles.
void paintReportPage(QPainter& painter, const report::Document& format, const report::Page& page);

// A page's size in pixels at 96 dpi.
QSizeF reportPageSizePx(const report::Document& document);

// Paints pages first..last (0-based, inclusive) on a device already begun
// by `painter` whose page origin is the sheet's corner, one sheet each.
// `keepGoing` is asked before every page; false stops.
bool paintReportPages(QPainter& painter, QPagedPaintDevice& device, report::ReportPages& pages, std::size_t first,
                      std::size_t last, const std::function<bool()>& keepGoing = {});

using PdfProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Writes every page as a PDF of the pages' paper size (see report_pdf.h),
// with the widths this desktop's fonts give. On failure (or when `progress`
// stops it) the file is left as it was and the error says why.
[[nodiscard]] FileResult<void> writeReportPdf(report::ReportPages& pages, const QString& path,
                                              const PdfProgress& progress = {});
[[nodiscard]] FileResult<void> writeReportPdf(const report::Document& document, const QString& path);

} // namespace platform::qt
