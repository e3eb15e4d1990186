#pragma once
// The local journal of the changes confirmed on the shared register: each
// is written here, and forced to disk, before it is sent, and marked done
// once the server has it (or has refused it). What is not marked done when
// the run ends, however it ends, is sent at the next start, in order.
// The file opens with a version line; each record carries its length and
// its CRC-32C, so that one cut short by a crash or changed on disk is known
// and never applied.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data/server/pg_connection.h"

namespace pg {

class Journal {
public:
    // The journal of the register of `programDir`, in the recovery folder.
    explicit Journal(const std::string& programDir);
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const std::string& path() const { return path_; }
    // The changes not marked done, oldest first (read from the file); only
    // records proven whole.
    std::vector<Change> pending() const;

    // What the start found in the journal a run left.
    struct Recovery {
        std::vector<Change> pending;  // proven whole, not marked done, oldest first
        std::size_t unproven = 0;     // records (or stretches of bytes) not proven whole, or of an unknown kind
        std::string keptAside;        // where the file was kept as it was, when unproven > 0
        std::string problem;          // a sentence for the user when it could not be kept aside or written anew
    };
    // Reads the journal at the start, before anything is sent. A journal
    // holding anything not proven whole is kept aside as it is and a new one
    // holds the proven changes still pending; one of the earlier form of
    // lines is brought to the present form.
    Recovery recover();
    // Appends `change`; false when it could not be written to disk.
    bool append(const Change& change);
    // Marks the change with key `op` done; with nothing left pending the
    // file goes.
    void markDone(const std::string& op);
    // Removes the file when nothing in it is pending and all of it is
    // proven whole.
    void removeIfSettled();

private:
    std::string path_;
};

// The changes a journal's bytes hold, proven whole and not marked done,
// oldest first; `unproven` counts the records (or stretches of bytes) that
// are not proven whole or not understood.
std::vector<Change> ProvenChanges(std::string_view bytes, std::size_t& unproven);
// A journal of the present form holding `changes`, none marked done.
std::string JournalBytes(const std::vector<Change>& changes);

// A key for a new change, unique across desktops and runs.
std::string newOperationKey();
// Whole days since `key` was made, by this machine's clock (0 for a key
// not of newOperationKey's form).
long operationKeyAgeDays(const std::string& key);

} // namespace pg
