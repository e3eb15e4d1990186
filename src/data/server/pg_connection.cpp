/*
 * Connects the desktop to the register on PostgreSQL and moves its rows in both directions. The
 * connection can open blocking or be polled open. It then creates or checks the schema, reads the
 * whole table by binary COPY into a MemTable, fetches chosen rows, and commits one change at a
 * time under an operation key. It can also bulk-copy a table up and collect other clients'
 * notifications. Values cross as text in EntryValues: dates as day numbers from 30 December 1899,
 * amounts as shortest decimals, text as Windows-1252 locally and UTF-8 on the wire. The shared
 * state is conn_, which close sets to null, and error_, which holds the last failure's message.
 */
#include "data/server/pg_connection.h"

#include "platform/text/backslash_escape.h"

#include <libpq-fe.h>
#include <poll.h>

#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "data/server/pg_journal.h"
#include "data/scad_fields.h"
#include "platform/text/cp1252.h"

namespace pg {

namespace {

using platform::FieldType;
using platform::MemTable;
using platform::RowId;

// Frees each PGresult when its Result goes out of scope, so the early returns below leave no
// result behind.
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Day numbers count from 30 December 1899, as the table's dates do.
constexpr const char* kFieldsOut =
    "d_scadenza - DATE '1899-12-30', descrizione, data_documento - DATE '1899-12-30', n_documento, "
    "t_documento, importo_attivo, importo_passivo, saldo, t_inserimento, numscad";

// prepareSchema runs these in order inside one transaction. The notify trigger sends 'U id' or 'D
// id' on the channel 'scaddata' for each row changed, and sends nothing while scad.bulk is 'on' in
// the transaction. copyIn sets that flag so a bulk load gives one 'R' notice instead of one per
// row.
const char* const kSchema[] = {
    "CREATE TABLE scad_schema_version (version integer NOT NULL)",
    "INSERT INTO scad_schema_version VALUES (1)",
    "CREATE TABLE scaddata ("
    " id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    " d_scadenza date, descrizione varchar(75), data_documento date, n_documento varchar(20),"
    " t_documento double precision, importo_attivo double precision, importo_passivo double precision,"
    " saldo double precision, t_inserimento varchar(20), numscad varchar(20),"
    " row_version bigint NOT NULL DEFAULT 1,"
    " changed_by text NOT NULL DEFAULT current_user,"
    " changed_at timestamptz NOT NULL DEFAULT now())",
    // Every committed change's key: a change tried again after a broken
    // connection or a killed run is recognised as done.
    "CREATE TABLE scad_applied_ops (op text PRIMARY KEY, row_id bigint,"
    " applied_at timestamptz NOT NULL DEFAULT now())",
    "CREATE FUNCTION scad_notify() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
    " IF current_setting('scad.bulk', true) = 'on' THEN RETURN NULL; END IF;"
    " IF TG_OP = 'DELETE' THEN PERFORM pg_notify('scaddata', 'D ' || OLD.id);"
    " ELSE PERFORM pg_notify('scaddata', 'U ' || NEW.id); END IF;"
    " RETURN NULL; END $$",
    "CREATE TRIGGER scaddata_notify AFTER INSERT OR UPDATE OR DELETE ON scaddata"
    " FOR EACH ROW EXECUTE FUNCTION scad_notify()",
};

// The date fields are two named indices. The amount fields are taken as the consecutive range
// kTDocumento to kSaldo, which matches t_documento through saldo in the column order used by
// updateSql.
bool isDate(int f) { return f == scad::kDScadenza || f == scad::kDataDocumento; }
bool isAmount(int f) { return f >= scad::kTDocumento && f <= scad::kSaldo; }

// std::to_chars without a precision writes the shortest text that reads back to the same double
// (0.1 gives "0.1"), so an amount survives the trip to text and back unchanged.
std::string amountText(double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Any byte of 0x80 or above means the text differs between UTF-8 and Windows-1252. Pure ASCII is
// the same in both, so it passes without conversion.
bool isAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Text travels as UTF-8 and is held as Windows-1252: other clients may
// write any character, and one Windows-1252 lacks becomes "?" on reading
// rather than failing the whole read.
std::string toWire(std::string_view held) { return isAscii(held) ? std::string(held) : platform::cp1252ToUtf8(held); }

// Parses a field's text form into the table's pending row by the field's type. Text that does not
// parse leaves v at 0, so the date becomes day 0 or the amount 0.0.
void setPendingFromText(MemTable& table, int f, std::string_view text)
{
    if (isDate(f)) {
        int v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        table.setPendingDate(f, v);
    } else if (isAmount(f)) {
        double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        table.setPendingAmount(f, v);
    } else {
        table.setPendingText(f, text);
    }
}

// The same for a cell as the server sends it (UTF-8). Returns how many
// characters Windows-1252 lacks (each "?" in the table).
std::size_t setPendingFromWire(MemTable& table, int f, std::string_view text)
{
    // ASCII cells take the typed path. BinaryRows calls this only for text columns, so a non-ASCII
    // cell is stored as converted text, and the return value counts its "?" substitutions.
    if (isAscii(text)) {
        setPendingFromText(table, f, text);
        return 0;
    }
    std::size_t replaced = 0;
    table.setPendingText(f, platform::utf8ToCp1252(text, replaced));
    return replaced;
}

// An update of the fields in `fields` alone (their values the first
// parameters, in field order), then who changed it; the row named by the
// last two, its id and the version it was read at.
std::string updateSql(std::uint32_t fields)
{
    // The column names are indexed by field number, so bit f of `fields` selects kColumns[f]. The
    // static_assert keeps the list as long as scad's field count.
    static const char* const kColumns[] = {"d_scadenza",  "descrizione",    "data_documento",  "n_documento",
                                           "t_documento", "importo_attivo", "importo_passivo", "saldo",
                                           "t_inserimento", "numscad"};
    static_assert(std::size(kColumns) == static_cast<std::size_t>(scad::kFieldCount));
    std::string sql = "UPDATE scaddata SET ";
    // n counts the parameters used so far. Example: fields = 0b101 selects d_scadenza and
    // data_documento, giving "d_scadenza = DATE '1899-12-30' + $1::integer, data_documento = DATE
    // '1899-12-30' + $2::integer, changed_by = $3, ... WHERE id = $4 AND row_version = $5".
    int n = 0;
    for (int f = 0; f < scad::kFieldCount; ++f) {
        if (!(fields & (1u << f))) continue;
        const std::string param = "$" + std::to_string(++n);
        sql += kColumns[f];
        sql += " = ";
        sql += isDate(f) ? "DATE '1899-12-30' + " + param + "::integer" : param;
        sql += ", ";
    }
    // Matching on row_version makes the update optimistic. If another client changed the row since
    // it was read, no row matches, RETURNING yields nothing, and commit reports a conflict.
    sql += "changed_by = $" + std::to_string(n + 1) + ", changed_at = now(), row_version = row_version + 1 WHERE id = $"
           + std::to_string(n + 2) + " AND row_version = $" + std::to_string(n + 3) + " RETURNING row_version";
    return sql;
}

// Returns 0 for text that does not parse. libpq gives "" for a NULL cell, so a NULL also reads as
// 0.
std::int64_t toInt64(const char* s)
{
    std::int64_t v = 0;
    std::from_chars(s, s + std::strlen(s), v);
    return v;
}

} // namespace

// A null field sets its bit in nulls and leaves its text empty. A date keeps its day number as
// decimal text, and an amount goes through amountText.
EntryValues valuesOfRow(const MemTable& table, RowId row)
{
    EntryValues v;
    for (int f = 0; f < scad::kFieldCount; ++f) {
        if (table.isNull(row, f)) {
            v.nulls |= 1u << f;
        } else if (isDate(f)) {
            v.fields[static_cast<std::size_t>(f)] = std::to_string(table.dateValue(row, f));
        } else if (isAmount(f)) {
            v.fields[static_cast<std::size_t>(f)] = amountText(table.amountValue(row, f));
        } else {
            v.fields[static_cast<std::size_t>(f)] = std::string(table.textValue(row, f));
        }
    }
    return v;
}

// The inverse of valuesOfRow: each field is written to the table's pending row, as null when its
// bit is set or parsed from its text otherwise.
void setPendingValues(MemTable& table, const EntryValues& values)
{
    for (int f = 0; f < scad::kFieldCount; ++f) {
        if (values.nulls & (1u << f))
            table.setPendingNull(f);
        else
            setPendingFromText(table, f, values.fields[static_cast<std::size_t>(f)]);
    }
}

// Closing here frees the libpq connection, even one that never finished opening.
Connection::~Connection() { close(); }

// After this, conn_ is null, so isOpen is false, socket() is -1 and broken() is true.
void Connection::close()
{
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
}

bool Connection::isOpen() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }
int Connection::socket() const { return conn_ ? PQsocket(conn_) : -1; }
bool Connection::broken() const { return !conn_ || PQstatus(conn_) != CONNECTION_OK; }

// Appends libpq's last message with trailing newlines and spaces trimmed, after `what` and ": ".
// With an empty `what` only the server's message remains.
void Connection::setError(const std::string& what)
{
    error_ = what;
    if (conn_) {
        std::string reason = PQerrorMessage(conn_);
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
        if (!reason.empty()) error_ += (what.empty() ? "" : ": ") + reason;
    }
}

namespace {

// The program's settings around the user's connection string: timeouts
// the string may change (a server or a network that stops answering is
// found out, a statement cannot hold a lock for ever), the text encoding on
// the wire it may not.
struct ConnectParams {
    // values lines up with keys by index, and the nullptr closes both arrays. The user's string is
    // passed as dbname and expanded (expand_dbname = 1), so it can override the keys before it but
    // not client_encoding after it. The ConnectParams keeps only conninfo's c_str pointer, so it
    // must not outlive conninfo.
    explicit ConnectParams(const std::string& conninfo)
        : values{"5", "1", "10", "5", "3", "15000", "-c statement_timeout=60s", conninfo.c_str(), "UTF8", "scadenzario", nullptr}
    {
    }
    const char* keys[11] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count",
                            "tcp_user_timeout", "options", "dbname", "client_encoding", "fallback_application_name",
                            nullptr};
    const char* values[11];
};

} // namespace

// Connects in one blocking call. On failure, error_ gets libpq's reason and the half-made
// connection is freed.
bool Connection::open(const std::string& conninfo)
{
    close();
    const ConnectParams p(conninfo);
    conn_ = PQconnectdbParams(p.keys, p.values, 1);
    if (PQstatus(conn_) != CONNECTION_OK) {
        setError("");
        close();
        return false;
    }
    return true;
}

// Only starts a non-blocking connect. The caller then calls pollOpen until it returns Ready or
// Failed.
bool Connection::beginOpen(const std::string& conninfo)
{
    close();
    const ConnectParams p(conninfo);
    conn_ = PQconnectStartParams(p.keys, p.values, 1);
    if (!conn_ || PQstatus(conn_) == CONNECTION_BAD) {
        setError("");
        close();
        return false;
    }
    return true;
}

// Advances the handshake as far as it can without waiting. Each turn calls PQconnectPoll, then
// checks with a zero timeout whether the socket is ready in the direction libpq asked for. When it
// is not ready, the method returns Pending, so the caller can poll again later, for instance when
// socket() becomes ready.
Connection::Progress Connection::pollOpen()
{
    if (!conn_) return Progress::Failed;
    for (;;) {
        const PostgresPollingStatusType s = PQconnectPoll(conn_);
        if (s == PGRES_POLLING_OK) return Progress::Ready;
        if (s == PGRES_POLLING_FAILED) {
            setError("");
            close();
            return Progress::Failed;
        }
        pollfd pfd{PQsocket(conn_), static_cast<short>(s == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (::poll(&pfd, 1, 0) <= 0) return Progress::Pending;
    }
}

// Any status other than a command or rows, including a null result from a lost connection, records
// libpq's message in error_.
bool Connection::exec(const std::string& sql)
{
    Result r(PQexec(conn_, sql.c_str()));
    const ExecStatusType s = PQresultStatus(r.get());
    if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return true;
    setError("");
    return false;
}

// Checks for the version table, optionally creates the schema under a lock, then accepts the
// register only when its version equals kSchemaVersion.
bool Connection::prepareSchema(bool create)
{
    if (!conn_) return false;
    Result have(PQexec(conn_, "SELECT to_regclass('scad_schema_version') IS NOT NULL"));
    if (PQresultStatus(have.get()) != PGRES_TUPLES_OK) return setError(""), false;
    // Without `create`, a missing register fails with a message and nothing is made.
    if (std::strcmp(PQgetvalue(have.get(), 0, 0), "t") != 0 && !create) {
        error_ = "Sul server non c'è il registro (mancano le sue tabelle): non c'è nulla da esportare, e nulla "
                 "viene creato.";
        return false;
    }
    // The transaction-scoped advisory lock 7262070061 is the same one prepareChangeLog takes, and
    // it is released at COMMIT or ROLLBACK.
    if (std::strcmp(PQgetvalue(have.get(), 0, 0), "t") != 0) {
        // Two desktops starting on a new register at once: one makes the
        // tables, the other finds them made.
        if (!exec("BEGIN") || !exec("SELECT pg_advisory_xact_lock(7262070061)")) return false;
        // Checked again under the lock. A desktop that waited finds the tables made by the other
        // one and only commits its empty transaction.
        Result again(PQexec(conn_, "SELECT to_regclass('scad_schema_version') IS NOT NULL"));
        if (PQresultStatus(again.get()) == PGRES_TUPLES_OK && std::strcmp(PQgetvalue(again.get(), 0, 0), "t") != 0) {
            for (const char* sql : kSchema) {
                if (!exec(sql)) {
                    // The reason is saved first because a failing ROLLBACK would overwrite error_.
                    const std::string reason = error_;
                    exec("ROLLBACK");
                    error_ = "Non è stato possibile creare le tabelle del registro sul server: " + reason;
                    return false;
                }
            }
        }
        if (!exec("COMMIT")) return false;
    }
    Result v(PQexec(conn_, "SELECT version FROM scad_schema_version"));
    if (PQresultStatus(v.get()) != PGRES_TUPLES_OK) return setError(""), false;
    // Exactly one row is expected. Zero or several rows leave `found` empty, which gives the
    // "versione non indicata" wording.
    const std::string found = PQntuples(v.get()) == 1 ? PQgetvalue(v.get(), 0, 0) : std::string();
    if (found != std::to_string(kSchemaVersion)) {
        error_ = "Il registro sul server ha le tabelle di una versione che questo programma non conosce ("
                 + (found.empty() ? std::string("versione non indicata") : "versione " + found)
                 + ", questo programma conosce la versione " + std::to_string(kSchemaVersion)
                 + "): il registro non viene aperto e nulla viene modificato.";
        return false;
    }
    return true;
}

// Forgets operation keys older than kKeepKeysDays. Once a key is gone, commit no longer recognises
// a retry of that change as already done.
void Connection::pruneAppliedKeys()
{
    if (!conn_) return;
    const std::string sql = "DELETE FROM scad_applied_ops WHERE applied_at < now() - interval '"
                            + std::to_string(kKeepKeysDays) + " days'";
    Result r(PQexec(conn_, sql.c_str()));
}

bool Connection::listen() { return conn_ && exec(std::string("LISTEN ") + kChannel); }

namespace {

// Binary COPY: big-endian integers, IEEE doubles, dates as days from
// 1 January 2000 (36526 in the table's count from 30 December 1899).
constexpr int kPgEpochDay = 36526;
constexpr char kBinarySignature[] = "PGCOPY\n\377\r\n\0";

// Reads `bytes` bytes most significant first: {0x01, 0x02} with bytes = 2 gives 258.
std::uint64_t bigEndian(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// Reads the rows of one COPY message (the server sends one row a message,
// the first after the header) into `table`. False when the data is not
// as expected.
class BinaryRows {
public:
    // For each row it appends, the reader pushes the row's id and row_version onto ids and
    // versions, so all three stay in read order.
    BinaryRows(MemTable& table, std::vector<std::int64_t>& ids, std::vector<std::int64_t>& versions)
        : table_(table), ids_(ids), versions_(versions)
    {
    }
    bool read(const unsigned char* p, std::size_t size);
    bool ended() const { return ended_; }
    // Texts held only approximately, `row` the index of the row read.
    std::vector<OriginalText> originals;
    // Total count of "?" substitutions across every text cell read.
    std::size_t replaced = 0;

private:
    MemTable& table_;
    std::vector<std::int64_t>& ids_;
    std::vector<std::int64_t>& versions_;
    // Only the first message carries the header, so it is parsed once.
    bool headerRead_ = false;
    bool ended_ = false;
};

// Parses whatever rows one message holds. Any length or count that does not fit the expected
// layout returns false.
bool BinaryRows::read(const unsigned char* p, std::size_t size)
{
    const unsigned char* const end = p + size;
    if (!headerRead_) {
        // The header is an 11-byte signature, 4 bytes of flags and a 4-byte length of an extension
        // area, 19 bytes in all before the extension, which is skipped.
        if (size < 19 || std::memcmp(p, kBinarySignature, 11) != 0) return false;
        const std::uint64_t extension = bigEndian(p + 15, 4);
        // Comparing against size - 19 rather than adding to p keeps a huge extension length from
        // wrapping the pointer.
        if (extension > size - 19) return false;
        p += 19 + extension;
        headerRead_ = true;
    }
    while (p < end) {
        if (end - p < 2) return false;
        // Each tuple starts with a 16-bit field count. -1 marks the trailer, which must end the
        // data exactly.
        const auto count = static_cast<std::int16_t>(bigEndian(p, 2));
        p += 2;
        if (count == -1) {
            ended_ = true;
            return p == end;
        }
        // Twelve fields are expected: id, row_version, then the ten register fields in kColumns
        // order.
        if (count != 2 + scad::kFieldCount) return false;
        // append opens a pending row and post at the end of the tuple stores it. An early return
        // leaves the row pending, and loadInto cancels it.
        table_.append();
        for (int column = 0; column < count; ++column) {
            if (end - p < 4) return false;
            const auto length = static_cast<std::int32_t>(bigEndian(p, 4));
            p += 4;
            if (length > end - p) return false;
            const int f = column - 2;
            // A negative length means NULL, which only the register fields may be. A null id or
            // version fails the read.
            if (length < 0) {
                if (f < 0) return false;
                table_.setPendingNull(f);
                continue;
            }
            // id and row_version are int8 and the amounts are float8, so all are eight bytes.
            // bit_cast takes the double's IEEE bits as they are.
            if (column < 2 || isAmount(f)) {
                if (length != 8) return false;
                const std::uint64_t bits = bigEndian(p, 8);
                if (column == 0)
                    ids_.push_back(static_cast<std::int64_t>(bits));
                else if (column == 1)
                    versions_.push_back(static_cast<std::int64_t>(bits));
                else
                    table_.setPendingAmount(f, std::bit_cast<double>(bits));
            } else if (isDate(f)) {
                if (length != 4) return false;
                // The server counts days from 1 January 2000, so 0 becomes 36526 and -1 becomes
                // 36525.
                table_.setPendingDate(f, static_cast<std::int32_t>(bigEndian(p, 4)) + kPgEpochDay);
            } else {
                const std::string_view text(reinterpret_cast<const char*>(p), static_cast<std::size_t>(length));
                if (const std::size_t lacking = setPendingFromWire(table_, f, text)) {
                    if (ids_.empty()) return false;
                    replaced += lacking;
                    // The row recorded is the read index of the current row, since its id (column
                    // 0) was pushed just before. keepLoadedOriginals later turns it into a RowId.
                    originals.push_back({static_cast<RowId>(ids_.size() - 1), f, std::string(text)});
                }
            }
            p += length;
        }
        table_.post();
    }
    return true;
}

} // namespace

// Replaces the table's contents with the server's rows. On success, ids and versions are indexed
// by RowId. On any failure the table is closed and reopened empty.
bool Connection::loadInto(MemTable& table, std::vector<std::int64_t>& ids, std::vector<std::int64_t>& versions)
{
    std::vector<std::int64_t> loadIds, loadVersions;
    // The planner's estimate sizes the table without a count of its own.
    {
        // reltuples may be zero or negative for a table never analysed, and then nothing is
        // reserved. The extra 1000 covers rows added since the estimate.
        Result r(PQexec(conn_, "SELECT reltuples::bigint FROM pg_class WHERE oid = 'scaddata'::regclass"));
        if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1) {
            const std::int64_t estimate = toInt64(PQgetvalue(r.get(), 0, 0));
            if (estimate > 0) {
                loadIds.reserve(static_cast<std::size_t>(estimate) + 1000);
                loadVersions.reserve(static_cast<std::size_t>(estimate) + 1000);
                table.reserve(static_cast<std::size_t>(estimate) + 1000);
            }
        }
    }
    Result start(PQexec(conn_, "COPY scaddata (id, row_version, d_scadenza, descrizione, data_documento, n_documento,"
                               " t_documento, importo_attivo, importo_passivo, saldo, t_inserimento, numscad)"
                               " TO STDOUT (FORMAT binary)"));
    // If COPY does not start, the table has not been touched yet.
    if (PQresultStatus(start.get()) != PGRES_COPY_OUT) return setError(""), false;
    loadedOriginals_.clear();
    replacedCharacters_ = 0;

    // The insert defaults are for entries made here, not for rows read.
    auto afterInsert = std::move(table.afterInsert);
    table.afterInsert = nullptr;
    table.beginBulkLoad();
    BinaryRows rows(table, loadIds, loadVersions);
    bool ok = true;
    for (;;) {
        char* buf = nullptr;
        // With async 0 this blocks until a row arrives. It returns -1 at the normal end and -2 on
        // an error, so success needs -1 and the trailer seen.
        const int len = PQgetCopyData(conn_, &buf, 0);
        if (len < 0) {
            ok = len == -1 && rows.ended();
            break;
        }
        // After the first bad message, the remaining messages are still drained and freed so the
        // connection gets back to the idle state.
        if (ok) ok = rows.read(reinterpret_cast<const unsigned char*>(buf), static_cast<std::size_t>(len));
        PQfreemem(buf);
    }
    if (table.state() == platform::TableState::Insert) table.cancel();
    table.endBulkLoad();
    table.afterInsert = std::move(afterInsert);
    Result end(PQgetResult(conn_));
    if (!ok || PQresultStatus(end.get()) != PGRES_COMMAND_OK) {
        setError("Lettura del registro dal server interrotta");
        // Remaining results are drained so the connection can accept the next command.
        while (Result more{PQgetResult(conn_)}) {}
        table.close();
        table.open();
        return false;
    }
    while (Result more{PQgetResult(conn_)}) {}
    // Every posted row must have exactly one id and one version read with it.
    if (loadIds.size() != table.recordCount() || loadVersions.size() != loadIds.size()) {
        error_ = "Lettura del registro dal server interrotta: righe incomplete";
        table.close();
        table.open();
        return false;
    }

    // Rows were laid out afresh in table order: find each by the order it was read in.
    const std::size_t n = table.recordCount();
    ids.assign(n, 0);
    versions.assign(n, 0);
    // RecIds were given consecutively in read order, so recId minus the smallest RecId is the read
    // index. Example: RecIds 101 to 103 give base 101, and the row with RecId 102 was read second
    // and gets loadIds[1].
    std::int32_t base = INT32_MAX;
    for (std::size_t p = 0; p < n; ++p) base = std::min(base, table.recId(table.rowAt(p)));
    for (std::size_t p = 0; p < n; ++p) {
        const RowId row = table.rowAt(p);
        const std::size_t read = static_cast<std::size_t>(table.recId(row) - base);
        // ids and versions are indexed by RowId, which can exceed the row count, so they grow as
        // needed.
        if (row >= ids.size()) {
            ids.resize(row + 1, 0);
            versions.resize(row + 1, 0);
        }
        if (read < loadIds.size()) {
            ids[row] = loadIds[read];
            versions[row] = loadVersions[read];
        }
    }
    keepLoadedOriginals(table, base, std::move(rows.originals));
    replacedCharacters_ = rows.replaced;
    return true;
}

// Maps each original's read index to its RowId the same way loadInto maps ids. Originals whose row
// cannot be found are dropped.
void Connection::keepLoadedOriginals(const MemTable& table, std::int32_t base, std::vector<OriginalText> byRead)
{
    if (byRead.empty()) return;
    // Read order to RowId, as for the ids: RecIds were given in read order.
    std::vector<RowId> rowOfRead(table.recordCount(), platform::kNoRow);
    for (std::size_t p = 0; p < table.recordCount(); ++p) {
        const RowId row = table.rowAt(p);
        const auto read = static_cast<std::size_t>(table.recId(row) - base);
        if (read < rowOfRead.size()) rowOfRead[read] = row;
    }
    for (OriginalText& o : byRead) {
        if (o.row >= rowOfRead.size() || rowOfRead[o.row] == platform::kNoRow) continue;
        o.row = rowOfRead[o.row];
        loadedOriginals_.push_back(std::move(o));
    }
}

std::optional<std::vector<ServerRow>> Connection::fetch(const std::vector<std::int64_t>& ids)
{
    // The ids travel as one array literal, such as "{4,9,12}". An empty list gives "{}" and no
    // rows. Ids missing on the server are simply absent from the answer.
    std::string list = "{";
    for (std::size_t i = 0; i < ids.size(); ++i) list += (i ? "," : "") + std::to_string(ids[i]);
    list += "}";
    // kFieldsOut subtracts dates from 30 December 1899, so dates come back as the table's day
    // numbers in text.
    const std::string sql = std::string("SELECT id, row_version, ") + kFieldsOut + " FROM scaddata WHERE id = ANY($1::bigint[])";
    const char* params[1] = {list.c_str()};
    Result r(PQexecParams(conn_, sql.c_str(), 1, nullptr, params, nullptr, nullptr, 0));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return setError(""), std::nullopt;
    std::vector<ServerRow> rows(static_cast<std::size_t>(PQntuples(r.get())));
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        ServerRow& row = rows[static_cast<std::size_t>(i)];
        row.id = toInt64(PQgetvalue(r.get(), i, 0));
        row.version = toInt64(PQgetvalue(r.get(), i, 1));
        for (int f = 0; f < scad::kFieldCount; ++f) {
            if (PQgetisnull(r.get(), i, f + 2))
                row.values.nulls |= 1u << f;
            else if (const char* v = PQgetvalue(r.get(), i, f + 2); isAscii(v))
                row.values.fields[static_cast<std::size_t>(f)] = v;
            else {
                std::size_t lacking = 0;
                row.values.fields[static_cast<std::size_t>(f)] = platform::utf8ToCp1252(v, lacking);
                // The row is kNoRow because the row is not in a table yet. The caller fills it in.
                if (lacking) row.originals.push_back({platform::kNoRow, f, v});
            }
        }
    }
    return rows;
}

// Every row's id and current row_version, in the server's order.
std::optional<std::vector<std::pair<std::int64_t, std::int64_t>>> Connection::versions()
{
    Result r(PQexec(conn_, "SELECT id, row_version FROM scaddata"));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return setError(""), std::nullopt;
    std::vector<std::pair<std::int64_t, std::int64_t>> out(static_cast<std::size_t>(PQntuples(r.get())));
    for (int i = 0; i < PQntuples(r.get()); ++i)
        out[static_cast<std::size_t>(i)] = {toInt64(PQgetvalue(r.get(), i, 0)), toInt64(PQgetvalue(r.get(), i, 1))};
    return out;
}

std::optional<std::int64_t> Connection::rowCount()
{
    Result r(PQexec(conn_, "SELECT count(*) FROM scaddata"));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return setError(""), std::nullopt;
    return toInt64(PQgetvalue(r.get(), 0, 0));
}

// Applies one change in a single transaction whose first step records the change's operation key.
// A key already present means an earlier try committed, and its result is returned again. Updates
// and deletes match the row's base version; a mismatch rolls back and reports Conflict or Gone.
CommitResult Connection::commit(const Change& change, const std::string& changedBy)
{
    CommitResult out;
    // Returns null for any status other than `want`. fail then reads the reason from libpq.
    auto run = [&](const char* sql, std::vector<const char*> params, ExecStatusType want) -> Result {
        Result r(PQexecParams(conn_, sql, static_cast<int>(params.size()), nullptr, params.data(), nullptr, nullptr, 0));
        if (PQresultStatus(r.get()) != want) return nullptr;
        return r;
    };
    // The connection is checked before and after the ROLLBACK. A lost connection reports
    // ConnectionLost instead of Failed, since the change's fate is unknown and it may be retried
    // under the same key.
    auto fail = [&]() -> CommitResult {
        if (broken()) return {Outcome::ConnectionLost, 0, 0, false, {}};
        std::string reason = conn_ ? PQerrorMessage(conn_) : "";
        while (!reason.empty() && reason.back() == '\n') reason.pop_back();
        exec("ROLLBACK");
        if (broken()) return {Outcome::ConnectionLost, 0, 0, false, {}};
        return {Outcome::Failed, 0, 0, false, reason};
    };
    if (!conn_) return {Outcome::ConnectionLost, 0, 0, false, {}};
    if (!exec("BEGIN")) return fail();

    // ON CONFLICT DO NOTHING affects 0 rows when the key already exists, and PQcmdTuples then
    // reads "0".
    Result recorded = run("INSERT INTO scad_applied_ops (op) VALUES ($1) ON CONFLICT DO NOTHING", {change.op.c_str()},
                          PGRES_COMMAND_OK);
    if (!recorded) return fail();
    if (std::strcmp(PQcmdTuples(recorded.get()), "1") != 0) {
        // Committed by an earlier try whose answer never came.
        Result known = run("SELECT row_id, (SELECT row_version FROM scaddata WHERE id = row_id) FROM scad_applied_ops"
                           " WHERE op = $1",
                           {change.op.c_str()}, PGRES_TUPLES_OK);
        if (!known) return fail();
        exec("ROLLBACK");
        out.outcome = Outcome::Done;
        // If the key's row is gone, the change's own id is used. A deleted row or a missing key
        // gives version 0.
        out.id = PQntuples(known.get()) ? toInt64(PQgetvalue(known.get(), 0, 0)) : change.id;
        out.version = PQntuples(known.get()) ? toInt64(PQgetvalue(known.get(), 0, 1)) : 0;
        return out;
    }

    // operationKeyAgeDays takes the age from the key itself. An old insert is refused before any
    // row is written.
    if (change.kind == ChangeKind::Insert && operationKeyAgeDays(change.op) > kReplayInsertsDays) {
        exec("ROLLBACK");
        return {Outcome::Failed, 0, 0, false,
                "la scadenza fu confermata più di " + std::to_string(kReplayInsertsDays)
                    + " giorni fa e non si può sapere se il server l'abbia già ricevuta: non viene inviata, per non "
                      "registrarla due volte"};
    }
    // Id 0 on an update or delete means the row came from an insert known here only by its key,
    // createdBy. A missing key or a null row_id reports Gone.
    std::int64_t id = change.id;
    if (id == 0 && change.kind != ChangeKind::Insert) {
        Result made = run("SELECT row_id FROM scad_applied_ops WHERE op = $1", {change.createdBy.c_str()}, PGRES_TUPLES_OK);
        if (!made) return fail();
        if (PQntuples(made.get()) == 0 || PQgetisnull(made.get(), 0, 0)) {
            exec("ROLLBACK");
            return {Outcome::Gone, 0, 0, false, {}};
        }
        id = toInt64(PQgetvalue(made.get(), 0, 0));
    }
    // One parameter per field in field order, with null pointers for nulls. wire keeps the
    // converted strings alive while params points into them. changedBy follows as the eleventh
    // parameter, $11 of the insert.
    const std::string idText = std::to_string(id), baseText = std::to_string(change.baseVersion);
    std::array<std::string, scad::kFieldCount> wire;
    std::vector<const char*> params;
    for (int f = 0; f < scad::kFieldCount; ++f) {
        const auto i = static_cast<std::size_t>(f);
        wire[i] = toWire(change.values.fields[i]);
        params.push_back((change.values.nulls & (1u << f)) ? nullptr : wire[i].c_str());
    }
    params.push_back(changedBy.c_str());

    if (change.kind == ChangeKind::Insert) {
        Result r = run("INSERT INTO scaddata (d_scadenza, descrizione, data_documento, n_documento, t_documento,"
                       " importo_attivo, importo_passivo, saldo, t_inserimento, numscad, changed_by) VALUES"
                       " (DATE '1899-12-30' + $1::integer, $2, DATE '1899-12-30' + $3::integer, $4, $5, $6, $7, $8,"
                       " $9, $10, $11) RETURNING id, row_version",
                       params, PGRES_TUPLES_OK);
        if (!r) return fail();
        out.id = toInt64(PQgetvalue(r.get(), 0, 0));
        out.version = toInt64(PQgetvalue(r.get(), 0, 1));
        const std::string made = std::to_string(out.id);
        // The key now names the new row, so a retry after a lost answer gets this id back.
        if (!run("UPDATE scad_applied_ops SET row_id = $2 WHERE op = $1", {change.op.c_str(), made.c_str()},
                 PGRES_COMMAND_OK))
            return fail();
    } else {
        Result r;
        if (change.kind == ChangeKind::Update) {
            // Only the fields flagged in change.fields, in field order, followed by changedBy, the
            // id and the base version, which matches the numbering updateSql gives.
            std::vector<const char*> named;
            for (int f = 0; f < scad::kFieldCount; ++f)
                if (change.fields & (1u << f)) named.push_back(params[static_cast<std::size_t>(f)]);
            named.push_back(changedBy.c_str());
            named.push_back(idText.c_str());
            named.push_back(baseText.c_str());
            r = run(updateSql(change.fields).c_str(), named, PGRES_TUPLES_OK);
        } else {
            // RETURNING 0 makes an empty result mean that no row had this id and version.
            r = run("DELETE FROM scaddata WHERE id = $1 AND row_version = $2 RETURNING 0",
                    {idText.c_str(), baseText.c_str()}, PGRES_TUPLES_OK);
        }
        if (!r) return fail();
        // Nothing matched: the row is gone or its version moved on. A delete of a missing row is
        // Gone. Every other case is a Conflict, with rowExists telling the two apart.
        if (PQntuples(r.get()) == 0) {
            Result there = run("SELECT 1 FROM scaddata WHERE id = $1", {idText.c_str()}, PGRES_TUPLES_OK);
            if (!there) return fail();
            exec("ROLLBACK");
            out.id = id;
            out.rowExists = PQntuples(there.get()) > 0;
            out.outcome = change.kind == ChangeKind::Delete && !out.rowExists ? Outcome::Gone : Outcome::Conflict;
            return out;
        }
        out.id = id;
        out.version = change.kind == ChangeKind::Update ? toInt64(PQgetvalue(r.get(), 0, 0)) : 0;
    }
    if (!exec("COMMIT")) return fail();
    return out;
}

// Sends every row of the table in COPY text format inside one transaction. scad.bulk silences the
// per-row notices, and a single 'R' notice is sent instead, which PostgreSQL delivers only when
// the transaction commits.
bool Connection::copyIn(const MemTable& table, const std::string& changedBy)
{
    if (!exec("BEGIN") || !exec("SET LOCAL scad.bulk = 'on'")) return false;
    Result start(PQexec(conn_, "COPY scaddata (d_scadenza, descrizione, data_documento, n_documento, t_documento,"
                               " importo_attivo, importo_passivo, saldo, t_inserimento, numscad, changed_by)"
                               " FROM STDIN"));
    if (PQresultStatus(start.get()) != PGRES_COPY_IN) return setError(""), exec("ROLLBACK"), false;
    std::string chunk;
    bool ok = true;
    for (std::size_t p = 0; p < table.recordCount() && ok; ++p) {
        const RowId row = table.rowAt(p);
        for (int f = 0; f < scad::kFieldCount; ++f) {
            if (table.isNull(row, f)) {
                chunk += "\\N";
            } else if (isDate(f)) {
                // splitDate turns the day number into year, month and day for the ISO text COPY
                // expects.
                int y, m, d;
                platform::splitDate(table.dateValue(row, f), y, m, d);
                char buf[16];
                std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
                chunk += buf;
            } else if (isAmount(f)) {
                chunk += amountText(table.amountValue(row, f));
            } else {
                platform::appendBackslashEscaped(chunk, toWire(table.textValue(row, f)));
            }
            chunk += '\t';
        }
        platform::appendBackslashEscaped(chunk, changedBy);
        chunk += '\n';
        // Data goes out in chunks of just over 64 KiB rather than one call per row or one call for
        // the table.
        if (chunk.size() > (1 << 16)) {
            ok = PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) == 1;
            chunk.clear();
        }
    }
    if (ok && !chunk.empty()) ok = PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) == 1;
    // Ending with an error message makes the server abort the COPY, so the result below fails and
    // the transaction rolls back.
    PQputCopyEnd(conn_, ok ? nullptr : "interrotta");
    Result end(PQgetResult(conn_));
    if (PQresultStatus(end.get()) != PGRES_COMMAND_OK) return setError(""), exec("ROLLBACK"), false;
    while (Result more{PQgetResult(conn_)}) {}
    return exec(std::string("NOTIFY ") + kChannel + ", 'R'") && exec("COMMIT");
}

// Reads whatever input has arrived without blocking and collects notifications. Returns false when
// the connection is lost.
bool Connection::takeNotices(std::vector<Notice>& out)
{
    if (!conn_ || !PQconsumeInput(conn_) || broken()) return false;
    const int self = PQbackendPID(conn_);
    while (PGnotify* n = PQnotifies(conn_)) {
        // Notices from this connection's own backend are skipped, since its changes are already
        // known here.
        if (n->be_pid != self) {
            Notice notice;
            // Payload "U 42" gives kind 'U' and id 42. An empty payload, or any kind other than
            // 'U' or 'D', becomes 'R', which carries no id.
            notice.kind = n->extra[0] ? n->extra[0] : 'R';
            if (n->extra[0] && n->extra[1] == ' ') notice.id = toInt64(n->extra + 2);
            if (notice.kind != 'U' && notice.kind != 'D') notice.kind = 'R';
            out.push_back(notice);
        }
        PQfreemem(n);
    }
    return true;
}

} // namespace pg
