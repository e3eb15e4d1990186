#pragma once
// The register shared by several desktops on a PostgreSQL server, held in
// the schedule table as the file's register is: the whole of it read at the
// start, every change made in the table committed at once (through the
// local journal, so that none is lost while the server is away), the
// changes of other desktops brought into the table between the user's
// edits, never during one.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "data/server/pg_connection.h"
#include "data/server/pg_journal.h"
#include "data/server/pg_original_texts.h"
#include "platform/dataset/mem_table.h"

// The file in the program folder whose presence puts the register on a server.
extern const std::string SharedRegisterFileName;  // "Scaddata.pg"

// The connection string written in `programDir`'s Scaddata.pg (comment
// lines starting with '#' left out, lines joined); none when there is no
// such file, or when it is refused: then `refused` holds the box's text.
std::optional<std::string> ReadSharedRegisterSettings(const std::string& programDir, std::string& refused);

namespace pg {

// Who makes a change, as the server records it: user@host, valid UTF-8.
std::string WhoChanges();

class SharedRegister : public platform::TableObserver {
public:
    SharedRegister(platform::MemTable& table, std::string conninfo, std::string programDir);
    ~SharedRegister() override;
    SharedRegister(const SharedRegister&) = delete;
    SharedRegister& operator=(const SharedRegister&) = delete;

    // The start: connects, makes or checks the tables, sends what the
    // journal still holds, reads the whole register into the table (open,
    // empty). False with error() set; nothing was written then.
    bool open();
    const std::string& error() const { return error_; }
    bool emptyAtStart() const { return emptyAtStart_; }

    // Copies the data file at `path` into the (empty) register on the
    // server and reads the register again. False with error() set.
    bool copyInDataFile(const std::string& path);

    bool connected() const { return connected_; }
    // The socket on which the server's notifications arrive (-1: none).
    int socket() const { return conn_.socket(); }

    // Reads what arrived on the socket. A broken connection puts the
    // register out of connection: changes then wait in the journal.
    void readNotices();
    // Brings the other desktops' changes into the table, when it is not
    // being edited. True when some still wait (the table is being edited).
    bool applyRemoteChanges();
    bool hasRemoteChanges() const { return resync_ || !refetch_.empty() || !gone_.empty() || !refused_.empty(); }

    // Connecting again without blocking: begin, then poll until it gives
    // Ready (the journal has been sent, the table is brought up to date) or
    // Failed.
    bool beginReconnect();
    Connection::Progress pollReconnect();

    // Messages for the user, in the order they arose (UTF-8).
    std::vector<std::string> takeMessages();
    bool hasMessages() const { return !messages_.empty(); }
    // Told when there is work for the event loop: messages, remote
    // changes, a change of connection.
    std::function<void()> onWork;

    // The changes confirmed and not yet on the server.
    std::size_t unsentChanges() const { return queue_.size(); }

    // From now on changes are sent by a thread of their own, so that a
    // server slow to answer never holds the caller: readNotices() takes the
    // answers, and cuts a connection that has kept a change waiting for
    // more than a moment (the register is then out of connection). Returns
    // a descriptor that becomes readable when an answer has come (-1: none
    // could be made; changes are then sent as before).
    int sendInBackground();
    // A change is with the server, its answer awaited.
    bool sending() const { return sending_ != nullptr; }

    // The end of the run: a dated copy of the register, as this desktop
    // holds it, among the backups, rotated with them. Returns the error
    // box's line on failure, else "".
    std::string keepBackup();
    // The snapshot the next start reads first (pg_snapshot.h), when what
    // the table holds is what the server holds up to this start's change
    // position: nothing unsent, nothing from the server still to apply.
    bool keepSnapshot();
    bool startedFromSnapshot() const { return fromSnapshot_; }

    void tableChanged(const platform::Change& change) override;

private:
    struct Ref {
        std::int64_t id = 0;       // 0: not on the server yet (or not known)
        std::int64_t version = 0;  // -1: to be replaced by the server's row
    };
    Ref& ref(platform::RowId row);
    void submit(Change change, platform::RowId row);
    void flush();
    void goOffline();
    bool commitFront(CommitResult& result);
    void checkSending();
    void stopSending();
    void work();
    void reportJournalRecovery(const Journal::Recovery& found);
    void loadRefs(const std::vector<std::int64_t>& ids, const std::vector<std::int64_t>& versions);
    void ensureIndex();
    void reconcileAfterReset();
    void applyRow(const ServerRow& row);
    void removeRow(std::int64_t id);
    void keepLoadedOriginals();
    std::uint32_t fieldsChangedByUser(platform::RowId row, const EntryValues& now);
    void forgetRefusedInsert(const std::string& op);
    void dropRefusedRows();
    void resync();
    bool startFromSnapshot(const RegisterMark& now);
    std::string describe(const EntryValues& values) const;

    platform::MemTable& table_;
    std::string conninfo_, programDir_, changedBy_;
    Connection conn_;
    Journal journal_;
    std::deque<Change> queue_;
    std::vector<Ref> refs_;
    std::unordered_map<platform::RowId, std::string> madeOffline_;  // row -> key of its insert
    std::unordered_map<std::int64_t, platform::RowId> byId_;
    bool indexBuilt_ = false;
    std::set<std::int64_t> refetch_, gone_;
    std::set<platform::RowId> refused_;  // rows of inserts the server refused, to leave the table
    bool resync_ = false;
    bool connected_ = false;
    bool applying_ = false;
    bool observing_ = false;
    bool emptyAtStart_ = false;
    std::vector<std::string> messages_;
    std::string error_;
    OriginalTextStore originals_;
    // Where the server stood at this start; none without its change log.
    std::optional<RegisterMark> mark_;
    bool fromSnapshot_ = false;
    // The row being modified in the table, as it was when the edit began.
    platform::RowId editedRow_ = platform::kNoRow;
    EntryValues beforeEdit_;

    // The change being sent in the background.
    struct Sending {
        std::thread thread;
        std::atomic<bool> done{false};
        CommitResult result;
        int socket = -1;
        std::chrono::steady_clock::time_point since;
        bool abandoned = false;
    };
    std::unique_ptr<Sending> sending_;
    int wake_[2] = {-1, -1};
};

// Writes the shared register of `programDir` to `path` in the data file's
// form. Returns "" or the reason it could not (UTF-8); `notice`, when
// given, receives what the user should know of a copy made (the characters
// the data file could not hold), else "".
std::string ExportSharedRegister(const std::string& programDir, const std::string& path, std::string* notice = nullptr);
// The same for the folder of the running executable.
std::string ExportSharedRegisterOfProgram(const std::string& path, std::string* notice = nullptr);

} // namespace pg
