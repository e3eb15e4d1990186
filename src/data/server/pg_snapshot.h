#pragma once
// A local copy of the shared register, kept in the recovery folder at the
// end of a run, from which the next start reads the rows as fast as from
// the data file and then asks the server only for what changed since.
// It names the register it belongs to (the server's identity and schema
// version) and the change position up to which it holds the server's rows;
// a copy of another register, of another schema, or damaged is not used.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/server/pg_connection.h"
#include "platform/dataset/mem_table.h"

namespace pg {

// The snapshot file of the register of `programDir` ("" without a recovery folder).
std::string SnapshotPath(const std::string& programDir);

// Writes `table`'s rows with their server ids and versions (by RowId) and
// the whole texts of `originals` (by RowId), valid up to `mark`: written
// beside, flushed, renamed; readable by the user alone. False when it
// could not be written, or a row has no server id: an older snapshot then
// stays, still true up to its own position.
bool WriteSnapshot(const std::string& path, const platform::MemTable& table, const std::vector<std::int64_t>& ids,
                   const std::vector<std::int64_t>& versions, const std::vector<OriginalText>& originals,
                   const RegisterMark& mark);

// What the server changed after a snapshot's position: the rows to read
// in place of the snapshot's (changed or new), and the ids of the rows the
// snapshot holds that are to be left out (changed or deleted).
struct ChangesSince {
    std::vector<ServerRow> rows;
    std::vector<std::int64_t> leftOut;
};
// Asked once the snapshot's mark is read; none: the snapshot is not used.
using AskChanges = std::function<std::optional<ChangesSince>(const RegisterMark& kept)>;

// Reads the snapshot at `path` into `table` (open, empty) by bulk load,
// with the changes `ask` gives (when given) read in the same load;
// `ids`, `versions` (by RowId) and `originals` receive the rest. None when
// there is none, it is damaged, or `ask` refuses it: `table` is then emptied.
std::optional<RegisterMark> ReadSnapshot(const std::string& path, platform::MemTable& table,
                                         std::vector<std::int64_t>& ids, std::vector<std::int64_t>& versions,
                                         std::vector<OriginalText>& originals, const AskChanges& ask = {});

// The same for the file's bytes.
std::optional<RegisterMark> ReadSnapshotBytes(std::string_view data, platform::MemTable& table,
                                              std::vector<std::int64_t>& ids, std::vector<std::int64_t>& versions,
                                              std::vector<OriginalText>& originals);
// `body` with the snapshot's first line and checksum around it, so that a
// fuzzer reaches the reader past them.
std::string SealSnapshotBytes(std::string body);

} // namespace pg
