#pragma once
// Filter files (".flt"): what the filter builder saves and opens. The format
// is described in filter_file.cpp, where it is read and written. A file is
// read back exactly as it was written; anything else that is not a filter of
// these columns (amounts beyond those a register holds included) is refused
// with the line and the reason, and the caller's filter stays as it was.
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_error.h"
#include "platform/grid/filter_tree.h"

namespace platform::grid {

// Parses the bytes of a filter file against `columns` (field names matched
// without regard to case). Never throws; any input gives the root group, or
// the reason (in Italian) with its line (0 for the file as a whole).
[[nodiscard]] FileResult<FilterNode> readFilter(std::string_view bytes, const FilterColumns& columns);

// The bytes of a filter file for `root` (conditions on unknown columns are left out).
std::string writeFilter(const FilterNode& root, const FilterColumns& columns);

// The largest file read, so that a stray huge file cannot stall the program.
inline constexpr std::size_t kMaxFilterFileSize = 4u << 20;
inline constexpr int kMaxFilterDepth = 64;
// Groups and conditions together: the builder shows each as a row of its
// own, and opening any filter file that is read must stay quick.
inline constexpr int kMaxFilterRows = 250;

// Whole files. Opening gives the reason alone, for the caller to word: a
// file that cannot be read (as readWholeFile gives it), or one refused by
// readFilter, with its line. Saving replaces the file atomically (a failed
// save leaves the old file) and gives the message the user sees.
[[nodiscard]] FileResult<FilterNode> loadFilterFile(const std::string& path, const FilterColumns& columns);
[[nodiscard]] FileResult<void> saveFilterFile(const std::string& path, const FilterNode& root,
                                              const FilterColumns& columns);

} // namespace platform::grid
