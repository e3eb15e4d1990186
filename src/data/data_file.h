#pragma once
// The register's file: a header line of field names, then one line per row,
// cells separated by TAB, lines ending with CR LF, single-byte text; dates
// and amounts in their text forms under the current regional settings.
#include <string>
#include <string_view>

#include "platform/dataset/mem_table.h"
#include "platform/files/error.h"

// Reading stopped after the file was opened (a bad line or a failed read):
// the rows before that point are in the table, the rest of the file was not
// read.
class DataFileReadError : public platform::Error {
public:
    DataFileReadError(const std::string& message, long line = 0) : platform::Error(message), line_(line) {}
    long line() const { return line_; }  // the file's line where reading stopped, from 1; 0: unknown
private:
    long line_;
};

// The path names no regular file (a device, a FIFO, a link to nothing): it
// was not opened, and must never be replaced. The message is Italian.
class DataFileNotRegular : public platform::Error {
public:
    using platform::Error::Error;
};

// Reads the file at `path` into `table`, which must be open. Throws
// DataFileNotRegular for anything but a regular file (or a folder),
// platform::Error ("Cannot open file ...") when the file cannot be opened,
// DataFileReadError when reading stopped part way: a bad line, a NUL byte,
// a file in UTF-16, a header that names no field, rows without a due-date
// column. A file that starts with the UTF-8 byte-order mark is read as
// UTF-8 (characters Windows-1252 lacks become "?"); blanks around header
// names are ignored.
void LoadDataFile(platform::MemTable& table, const std::string& path);
// The same on the bytes of a file held in memory: reads them as
// LoadDataFile reads an open file, with the same DataFileReadError.
void LoadDataFileBytes(platform::MemTable& table, std::string_view bytes);

// Writes `table` to `path`, replacing the file there atomically; a closed
// table writes nothing. Throws platform::Error ("Cannot create file ...",
// "Stream write error"); on failure the old file is left as it was.
void SaveDataFile(platform::MemTable& table, const std::string& path);
// The bytes SaveDataFile writes for `table`, in memory; none for a closed
// table.
std::string DataFileBytes(platform::MemTable& table);
