#pragma once
// Filter files (".flt"): what the filter builder saves and opens. The format
// is described in filter_file.cpp, where it is read and written. A file is
// read back exactly as it was written; anything else that is not a filter of
// these columns is refused with the line and the reason, and the caller's
// filter stays as it was.
#include <optional>
#include <string>
#include <string_view>

#include "platform/grid/filter_tree.h"

namespace platform::grid {

struct FilterReadResult {
    std::optional<FilterNode> filter;  // the root group, when read
    int line = 0;                      // 1-based line of the fault; 0 for the file as a whole
    std::string error;                 // in Italian, empty when read

    bool ok() const { return filter.has_value(); }
};

// Parses the bytes of a filter file against `columns` (field names matched
// without regard to case). Never throws; any input gives a filter or an error.
FilterReadResult readFilter(std::string_view bytes, const FilterColumns& columns);

// The bytes of a filter file for `root` (conditions on unknown columns are left out).
std::string writeFilter(const FilterNode& root, const FilterColumns& columns);

// The largest file read, so that a stray huge file cannot stall the program.
inline constexpr std::size_t kMaxFilterFileSize = 4u << 20;
inline constexpr int kMaxFilterDepth = 64;
// Groups and conditions together: the builder shows each as a row of its
// own, and opening any filter file that is read must stay quick.
inline constexpr int kMaxFilterRows = 250;

// Whole files. Each throws platform::Error with the message the user sees;
// saving replaces the file atomically (a failed save leaves the old file).
FilterNode loadFilterFile(const std::string& path, const FilterColumns& columns);
void saveFilterFile(const std::string& path, const FilterNode& root, const FilterColumns& columns);

} // namespace platform::grid
