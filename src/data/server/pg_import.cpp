// The shared register's writes for the import of invoices: the office's
// settings (the company the invoices are read for) and the entries of one
// invoice, committed together so that an invoice is never half entered.
#include "data/server/pg_connection.h"

#include <libpq-fe.h>

#include <memory>

#include "platform/text/cp1252.h"

namespace pg {

namespace {

// Frees a result with PQclear when the owning Result goes out of scope, so no early return leaks
// it.
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Every parameter goes as text with its type left to the server, and the result comes back in text
// form; a null pointer in `params` is sent as SQL NULL.
Result run(pg_conn* conn, const char* sql, const std::vector<const char*>& params)
{
    return Result(PQexecParams(conn, sql, static_cast<int>(params.size()), nullptr, params.data(), nullptr, nullptr, 0));
}

bool ok(const Result& r)
{
    const ExecStatusType s = PQresultStatus(r.get());
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

} // namespace

bool Connection::readSetting(const std::string& name, std::optional<std::string>& value)
{
    if (!conn_) return setError("nessuna connessione"), false;
    // The settings table is made only by the first write, so its absence is checked first; then
    // the call succeeds and `value` keeps what it held.
    Result have(PQexec(conn_, "SELECT to_regclass('scad_settings') IS NOT NULL"));
    if (!ok(have)) return setError(""), false;
    if (std::string(PQgetvalue(have.get(), 0, 0)) != "t") return true;
    Result r = run(conn_, "SELECT value FROM scad_settings WHERE name = $1", {name.c_str()});
    if (!ok(r)) return setError(""), false;
    // With no row under `name`, `value` is left as it was.
    if (PQntuples(r.get()) > 0) value = PQgetvalue(r.get(), 0, 0);
    return true;
}

bool Connection::writeSetting(const std::string& name, const std::string& value)
{
    if (!conn_) return setError("nessuna connessione"), false;
    if (!exec("CREATE TABLE IF NOT EXISTS scad_settings (name text PRIMARY KEY, value text NOT NULL)")) return false;
    // Writing a name already present replaces its value instead of failing on the key.
    Result r = run(conn_,
                   "INSERT INTO scad_settings (name, value) VALUES ($1, $2)"
                   " ON CONFLICT (name) DO UPDATE SET value = EXCLUDED.value",
                   {name.c_str(), value.c_str()});
    if (!ok(r)) return setError(""), false;
    return true;
}

bool Connection::insertAll(const std::vector<EntryValues>& rows, const std::string& changedBy)
{
    if (!conn_) return setError("nessuna connessione"), false;
    // Every insert runs inside this transaction, so a failing row rolls back all earlier ones; an
    // empty `rows` commits nothing and returns true.
    if (!exec("BEGIN")) return false;
    for (const EntryValues& row : rows) {
        // A separate copy per row: `params` points into these strings, which are never resized
        // after this, so the pointers stay valid until the insert runs.
        std::vector<std::string> wire(row.fields.begin(), row.fields.end());
        std::vector<const char*> params;
        for (std::size_t f = 0; f < wire.size(); ++f) {
            // Held in Windows-1252, sent in UTF-8.
            wire[f] = platform::cp1252ToUtf8(wire[f]);
            params.push_back((row.nulls & (1u << f)) ? nullptr : wire[f].c_str());
        }
        params.push_back(changedBy.c_str());
        // Dates arrive as day numbers counted from 1899-12-30: day 2 becomes 1900-01-01.
        Result r = run(conn_,
                       "INSERT INTO scaddata (d_scadenza, descrizione, data_documento, n_documento, t_documento,"
                       " importo_attivo, importo_passivo, saldo, t_inserimento, numscad, changed_by) VALUES"
                       " (DATE '1899-12-30' + $1::integer, $2, DATE '1899-12-30' + $3::integer, $4, $5, $6, $7, $8,"
                       " $9, $10, $11)",
                       params);
        if (!ok(r)) {
            setError("");
            exec("ROLLBACK");
            return false;
        }
    }
    return exec("COMMIT");
}

} // namespace pg
