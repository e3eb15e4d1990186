#pragma once
// One connection to the shared register on a PostgreSQL server, through
// libpq: the schema made on first use and checked on every start, the whole
// register read at once, one change committed in one transaction with its
// row version checked, the rows other desktops changed, and the
// notifications that tell of them. Passwords and certificates come only
// from libpq's own means (~/.pgpass, the service file, sslmode).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dataset/mem_table.h"

struct pg_conn;

namespace pg {

// The version of the tables this program makes and knows.
inline constexpr int kSchemaVersion = 1;
// The notification channel of the register's changes.
inline constexpr const char* kChannel = "scaddata";
// How long the server keeps the key of a committed change. A journal that
// could still hold a change is replayed at the program's next start; an
// insert whose key is older than this (less a margin for clocks) is not
// sent blindly, since it may be on the server already with its key gone:
// it is refused with a message instead of risking a second copy. Updates
// and deletes are safe at any age: their row version is checked.
inline constexpr int kKeepKeysDays = 180;
inline constexpr int kReplayInsertsDays = kKeepKeysDays - 10;

// The ten fields of an entry in their plain text forms, as they travel to
// the server and into the journal: dates as day numbers, amounts in the
// shortest form that reads back to the same double, texts as they are held
// (Windows-1252). Bit i of `nulls`: field i without a value.
struct EntryValues {
    std::array<std::string, 10> fields;
    std::uint32_t nulls = 0;
    bool operator==(const EntryValues&) const = default;
};

EntryValues valuesOfRow(const platform::MemTable& table, platform::RowId row);
// Sets the pending row of `table` (insert or edit state) to `values`.
void setPendingValues(platform::MemTable& table, const EntryValues& values);

// A text the server holds that Windows-1252 cannot hold whole: which row
// and field, and the text as the server holds it (UTF-8).
struct OriginalText {
    platform::RowId row = platform::kNoRow;
    int field = -1;
    std::string text;
};

// A row as the server holds it.
struct ServerRow {
    std::int64_t id = 0;
    std::int64_t version = 0;
    EntryValues values;
    std::vector<OriginalText> originals;  // `row` unused
};

// All fields: what an insert writes, and an update of a journal line
// that names no fields.
inline constexpr std::uint32_t kAllFields = (1u << 10) - 1;

enum class ChangeKind : char { Insert = 'I', Update = 'U', Delete = 'D' };

// A confirmed change, named by an operation key unique to it; the row by
// its server id, or, for a row inserted while the server was away, by the
// key of the insert that made it.
struct Change {
    std::string op;
    ChangeKind kind = ChangeKind::Insert;
    std::int64_t id = 0;
    std::string createdBy;  // op of the insert, when id is still 0
    std::int64_t baseVersion = 0;
    EntryValues values;
    // Bit i: an update writes field i. The fields the user did not change
    // are never written back: another client's text there stays whole.
    std::uint32_t fields = kAllFields;
};

enum class Outcome {
    Done,            // committed (or committed already, by an earlier try)
    Conflict,        // the row changed or went meanwhile: nothing written
    Gone,            // a delete of a row deleted meanwhile: nothing to do
    Failed,          // refused by the server (rights, a bad value): nothing written
    ConnectionLost,  // nothing known; try again once connected
};

struct CommitResult {
    Outcome outcome = Outcome::Done;
    std::int64_t id = 0;       // the row's server id
    std::int64_t version = 0;  // its version after the change
    bool rowExists = false;    // on Conflict: the row is still there (changed), else deleted
    std::string message;       // on Failed: the server's reason
};

// A notification of another desktop: 'U' (row `id` inserted or changed),
// 'D' (row `id` deleted) or 'R' (anything may have changed).
struct Notice {
    char kind = 'R';
    std::int64_t id = 0;
};

// Where the server's register stands, for a local snapshot of it: which
// register (an identity made with its change log), the schema version, the
// change position every change up to which is committed, and the position
// up to which deletions are no longer kept (a snapshot older is useless).
struct RegisterMark {
    std::string identity;
    int schema = 0;
    std::int64_t position = 0;
    std::int64_t prunedUpTo = 0;
};

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects with `conninfo` and the program's own settings (text in
    // UTF-8 on the wire, a connect timeout). False with lastError() set.
    bool open(const std::string& conninfo);
    // The same without waiting: begin, then poll until Ready or Failed.
    enum class Progress { Pending, Ready, Failed };
    bool beginOpen(const std::string& conninfo);
    Progress pollOpen();
    void close();
    bool isOpen() const;
    // The socket to watch for notifications; -1 when closed.
    int socket() const;
    const std::string& lastError() const { return error_; }

    // Makes the tables on first use (unless `create` is false: then their
    // absence is refused too); refuses a schema of another version. False
    // with lastError() set (in Italian).
    bool prepareSchema(bool create = true);
    // Forgets the keys of changes committed more than kKeepKeysDays ago.
    // A failure changes nothing and is not reported: the keys wait.
    void pruneAppliedKeys();
    // Starts receiving notifications of changes.
    bool listen();

    // The change log (pg_change_log.cpp): a register-wide change position
    // on every row and the deletions kept for a while, added to a register
    // that lacks them without disturbing programs that do not know them.
    // False when it is not there and could not be added (no rights): the
    // register works as before, only without a snapshot start.
    bool prepareChangeLog();
    // Where the register stands now; none without the change log.
    std::optional<RegisterMark> registerMark();
    // The ids of the rows changed, and of the rows deleted, after `position`.
    std::optional<std::vector<std::int64_t>> changedSince(std::int64_t position);
    std::optional<std::vector<std::int64_t>> deletedSince(std::int64_t position);
    // Forgets deletions older than the keys of changes are kept.
    void pruneDeletions();

    // Reads every row into `table` (open, empty) by bulk load; `ids` and
    // `versions` receive each row's server id and version indexed by
    // RowId. False with lastError() set; the table is then emptied.
    bool loadInto(platform::MemTable& table, std::vector<std::int64_t>& ids, std::vector<std::int64_t>& versions);
    // Of the last loadInto: the texts the table holds only approximately
    // (by RowId), and how many characters became "?" in the table.
    std::vector<OriginalText> takeLoadedOriginals() { return std::move(loadedOriginals_); }
    std::size_t replacedCharacters() const { return replacedCharacters_; }
    // The rows with the ids given (those still there).
    std::optional<std::vector<ServerRow>> fetch(const std::vector<std::int64_t>& ids);
    // Every row's id and version.
    std::optional<std::vector<std::pair<std::int64_t, std::int64_t>>> versions();
    std::optional<std::int64_t> rowCount();

    // Commits `change` in one transaction: the operation key is recorded
    // with it, so a change committed once is never committed twice.
    CommitResult commit(const Change& change, const std::string& changedBy);
    // Inserts every row of `table` in one transaction; other desktops are
    // told once to read everything again.
    bool copyIn(const platform::MemTable& table, const std::string& changedBy);

    // Takes the notifications that arrived; those of this connection's own
    // changes are left out. False when the connection broke.
    bool takeNotices(std::vector<Notice>& out);

    // The import's writes (pg_import.cpp). The office's settings, in a
    // table of their own made on first write; `value` is left alone when
    // the setting is not there. False with lastError() set.
    bool readSetting(const std::string& name, std::optional<std::string>& value);
    bool writeSetting(const std::string& name, const std::string& value);
    // Inserts `rows` in one transaction: all of them or none.
    bool insertAll(const std::vector<EntryValues>& rows, const std::string& changedBy);

private:
    bool exec(const std::string& sql);
    void keepLoadedOriginals(const platform::MemTable& table, std::int32_t base, std::vector<OriginalText> byRead);
    void setError(const std::string& what);
    bool broken() const;

    pg_conn* conn_ = nullptr;
    std::string error_;
    std::vector<OriginalText> loadedOriginals_;
    std::size_t replacedCharacters_ = 0;
};

} // namespace pg
