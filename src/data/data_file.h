#pragma once
// The register's file: a header line of field names, then one line per row,
// cells separated by TAB, lines ending with CR LF, single-byte text; dates
// and amounts in their text forms under the current regional settings.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dataset/mem_table.h"
#include "platform/files/file_error.h"
#include "platform/files/file_identity.h"
#include "platform/files/file_reader.h"

// The largest data file read: twenty million rows and more, far beyond
// any register kept by hand, and still within the machine's memory.
inline constexpr std::uint64_t kMaxDataFileBytes = std::uint64_t(2) << 30;

// Reads the file at `path` into `table`, which must be open. The error's
// fault says how far it got: NotRegular for anything but a regular file (or
// a folder), TooLarge for a file over kMaxDataFileBytes, Open ("Cannot open
// file ...") when the file cannot be opened,
// Stopped when reading stopped part way, with the line where it did (the
// rows before it are in the table, the rest of the file was not read): a
// bad line, a NUL byte, a file in UTF-16, a header that names no field,
// rows without a due-date column, a failed read. A file that starts with
// the UTF-8 byte-order mark is read as UTF-8 (characters Windows-1252 lacks
// become "?"); blanks around header names are ignored. The message for a
// path that is no regular file or too large is Italian.
platform::FileResult<void> LoadDataFile(platform::MemTable& table, const std::string& path);
// The two halves of it, for a caller that keeps the very file it read
// (a copy of a file read in part comes from it, never from its name again):
// OpenDataFile with LoadDataFile's refusals, then the reading of the open
// file, `path` naming it in the messages.
platform::FileResult<platform::ReadableFile> OpenDataFile(const std::string& path);
platform::FileResult<void> LoadDataFile(platform::MemTable& table, platform::ReadableFile& file,
                                        const std::string& path);
// The same on the bytes of a file held in memory: reads them as
// LoadDataFile reads an open file, with the same errors.
platform::FileResult<void> LoadDataFileBytes(platform::MemTable& table, std::string_view bytes);

// Writes `table` to `path`, replacing the file there atomically; a closed
// table writes nothing. Fails with "Cannot create file ..." (Open) or
// "Stream write error" (Stopped); on failure the old file is left as it was.
[[nodiscard]] platform::FileResult<void> SaveDataFile(platform::MemTable& table, const std::string& path);

// How the end of the run replaces the data file.
struct DataFileReplacement {
    // The file the name must still lead to (see platform::ReplacingFile).
    platform::ExpectedFile expected;
    // A file that already holds exactly the bytes to write is left alone.
    bool skipUnchanged = false;
    // Called once the new text is whole, just before the old file is
    // replaced, with the old file open for reading (-1: none or unreadable).
    std::function<void(int replacedFile)> beforeReplacing;
    // Out: the file was left alone, it held these bytes already.
    bool unchanged = false;
    // Out: the file now at the name, once replaced.
    platform::FileIdentity written;
};
// SaveDataFile with those choices; the refusals of a name that no longer
// leads to the expected file are Italian, as ReplacingFile gives them.
[[nodiscard]] platform::FileResult<void> SaveDataFile(platform::MemTable& table, const std::string& path,
                                                              DataFileReplacement& replacement);
// The bytes SaveDataFile writes for `table`, in memory; none for a closed
// table.
std::string DataFileBytes(platform::MemTable& table);
