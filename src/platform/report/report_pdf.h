#pragma once
// Report pages written as a PDF file of their own, without a painter: the
// texts in the PDF's standard faces (Courier, Helvetica, Times, with the
// Windows encoding that the report's single-byte texts already use), each
// line stretched to the width the layout measured, as on screen and paper.
// Page by page, so that a register of thousands of pages is written in
// moments and never held whole.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/files/file_error.h"
#include "platform/report/report_pages.h"
#include "platform/report/text_measurer.h"

namespace platform::report {

// Told after each page written (pages done, pages in all); false stops.
using PdfProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Writes every page; on failure (or when `progress` stops it) the file at
// `path` is left as it was and the result says why (Cancelled when
// `progress` stopped it).
[[nodiscard]] FileResult<void> writePdf(ReportPages& pages, const TextMeasurer& measurer, const std::string& path,
                                        const PdfProgress& progress = {});

} // namespace platform::report
