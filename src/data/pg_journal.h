#pragma once
// The local journal of the changes confirmed on the shared register: each
// is written here, and forced to disk, before it is sent, and marked done
// once the server has it (or has refused it). What is not marked done when
// the run ends, however it ends, is sent at the next start, in order.
#include <string>
#include <vector>

#include "data/pg_connection.h"

namespace pg {

class Journal {
public:
    // The journal of the register of `programDir`, in the recovery folder.
    explicit Journal(const std::string& programDir);
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const std::string& path() const { return path_; }
    // The changes not marked done, oldest first (read from the file).
    std::vector<Change> pending() const;
    // Appends `change`; false when it could not be written to disk.
    bool append(const Change& change);
    // Marks the change with key `op` done; with nothing left pending the
    // file goes.
    void markDone(const std::string& op);
    // Removes the file when nothing in it is pending (a line a kill cut
    // short was never sent, and never will be).
    void removeIfSettled();

private:
    std::string path_;
};

// A key for a new change, unique across desktops and runs.
std::string newOperationKey();
// Whole days since `key` was made, by this machine's clock (0 for a key
// not of newOperationKey's form).
long operationKeyAgeDays(const std::string& key);

} // namespace pg
