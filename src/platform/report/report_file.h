#pragma once
// Laid-out pages kept in a file, so that a preview can show (and print)
// them again later exactly as they were.
//
// The format is line-oriented text, fields separated by TAB, numbers with a
// decimal point whatever the desktop's settings:
//   SCADREPORT<TAB>1
//   title<TAB><text>
//   page<TAB><width mm><TAB><height mm>
//   style<TAB><family><TAB><points><TAB><bold 0|1><TAB><rgb hex|window><TAB><L|C|R><TAB><pen mm>   (one per style, in order)
//   pages<TAB><count>
//   P                                                      (a new page)
//   T<TAB><style><TAB><x><TAB><y><TAB><width><TAB><height><TAB><text>
//   W<TAB>... as T, the text in UTF-8 (a text with characters Windows-1252 lacks)
//   L<TAB><style><TAB><x><TAB><y><TAB><width>
//   end
// Texts are single-byte as in the document, with "\\", "\t", "\n" and "\r"
// escaped by a backslash. Lines end with LF.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/files/file_error.h"
#include "platform/report/report_document.h"
#include "platform/report/report_pages.h"

namespace platform::report {

extern const char* const kReportFileExtension;  // "srp"

// Writes the document; on failure the error says why (Open: the file
// could not be made, with a message naming it; otherwise the system's
// reason), and no half-written file is left under `path`.
[[nodiscard]] FileResult<void> saveReportFile(const Document& document, const std::string& path);
// Told after each page stored (pages done, pages in all); false stops the
// save, which then ends Cancelled and leaves no file behind.
using SaveProgress = std::function<bool(std::size_t done, std::size_t total)>;
// The same, the pages laid out one at a time as they are written.
[[nodiscard]] FileResult<void> saveReportFile(ReportPages& pages, const std::string& path,
                                              const SaveProgress& progress = {});

// The largest saved report read: the pages of registers of a million rows
// and more.
inline constexpr std::uint64_t kMaxReportFileBytes = std::uint64_t(1) << 30;

// Reads a file written by saveReportFile, through readWholeFile (whose
// errors it gives as they are); a refused content gives the reason, in
// Italian, and the line at fault. Measures beyond any page or type face
// (a pen wider than 100 mm, a font over 1000 points) are refused.
[[nodiscard]] FileResult<Document> loadReportFile(const std::string& path);

// The same on strings (the file's whole content).
std::string writeReport(const Document& document);
[[nodiscard]] FileResult<Document> readReport(const std::string& content);

} // namespace platform::report
