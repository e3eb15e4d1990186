#pragma once
// The register's file: a header line of field names, then one line per row,
// cells separated by TAB, lines ending with CR LF, single-byte text; dates
// and amounts in their text forms under the current regional settings.
#include <string>

#include "platform/dataset/mem_table.h"
#include "platform/error.h"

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

// Reads the file at `path` into `table`, which must be open. Throws
// platform::Error ("Cannot open file ...") when the file cannot be opened,
// DataFileReadError when reading stopped part way.
void LoadDataFile(platform::MemTable& table, const std::string& path);

// Writes `table` to `path`, replacing the file there atomically; a closed
// table writes nothing. Throws platform::Error ("Cannot create file ...",
// "Stream write error"); on failure the old file is left as it was.
void SaveDataFile(platform::MemTable& table, const std::string& path);
