// The register's change log on the server: every insert and update takes
// the next value of one sequence into the row's change_seq, every delete
// leaves the row's id with such a value in scad_deleted, and a one-row
// table names the register. A desktop that kept a snapshot up to a
// position then asks only for what came after it.
#include "data/server/pg_connection.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstring>
#include <memory>

namespace pg {

namespace {

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Writers hold this lock shared until they commit; reading the position
// takes it alone, so every change up to the position read is committed
// (a sequence value is taken before its transaction commits, and
// transactions commit in any order).
constexpr const char* kPositionLock = "7262070062";

// Added to registers made before it, and to new ones; programs that do
// not know these objects work on as before (they name their columns).
const char* const kChangeLog[] = {
    "CREATE SEQUENCE scad_change_seq",
    // Rows already there keep no position: they are older than any snapshot.
    "ALTER TABLE scaddata ADD COLUMN change_seq bigint",
    "CREATE INDEX scaddata_change_seq ON scaddata (change_seq)",
    "CREATE TABLE scad_deleted (id bigint NOT NULL, change_seq bigint NOT NULL,"
    " deleted_at timestamptz NOT NULL DEFAULT now())",
    "CREATE INDEX scad_deleted_change_seq ON scad_deleted (change_seq)",
    "CREATE TABLE scad_register (identity text NOT NULL, pruned_upto bigint NOT NULL DEFAULT 0)",
    "INSERT INTO scad_register (identity) VALUES (gen_random_uuid()::text)",
    // With the owner's rights: whoever may change the rows keeps the log.
    "CREATE FUNCTION scad_change_position() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER"
    " SET search_path FROM CURRENT AS $$ BEGIN"
    " PERFORM pg_advisory_xact_lock_shared(7262070062);"
    " IF TG_OP = 'DELETE' THEN"
    "  INSERT INTO scad_deleted (id, change_seq) VALUES (OLD.id, nextval('scad_change_seq')); RETURN OLD;"
    " END IF;"
    " NEW.change_seq := nextval('scad_change_seq'); RETURN NEW; END $$",
    "CREATE TRIGGER scaddata_change_position BEFORE INSERT OR UPDATE OR DELETE ON scaddata"
    " FOR EACH ROW EXECUTE FUNCTION scad_change_position()",
    // Emptied at once, no row tells of its going: every snapshot is void.
    "CREATE FUNCTION scad_register_emptied() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER"
    " SET search_path FROM CURRENT AS $$ BEGIN"
    " UPDATE scad_register SET identity = gen_random_uuid()::text; RETURN NULL; END $$",
    "CREATE TRIGGER scaddata_emptied BEFORE TRUNCATE ON scaddata FOR EACH STATEMENT"
    " EXECUTE FUNCTION scad_register_emptied()",
    "CREATE FUNCTION scad_register_mark(OUT identity text, OUT pruned_upto bigint, OUT change_position bigint)"
    " LANGUAGE sql STABLE SECURITY DEFINER SET search_path FROM CURRENT AS $$"
    " SELECT r.identity, r.pruned_upto, (SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM scad_change_seq)"
    " FROM scad_register r $$",
};

std::int64_t int64Of(const char* s)
{
    std::int64_t v = 0;
    std::from_chars(s, s + std::strlen(s), v);
    return v;
}

bool hasChangeLog(pg_conn* conn)
{
    Result r(PQexec(conn, "SELECT to_regclass('scad_register') IS NOT NULL"));
    return PQresultStatus(r.get()) == PGRES_TUPLES_OK && std::strcmp(PQgetvalue(r.get(), 0, 0), "t") == 0;
}

std::optional<std::vector<std::int64_t>> ids(pg_conn* conn, const char* sql, std::int64_t position)
{
    const std::string text = std::to_string(position);
    const char* params[1] = {text.c_str()};
    Result r(PQexecParams(conn, sql, 1, nullptr, params, nullptr, nullptr, 0));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return std::nullopt;
    std::vector<std::int64_t> out(static_cast<std::size_t>(PQntuples(r.get())));
    for (int i = 0; i < PQntuples(r.get()); ++i) out[static_cast<std::size_t>(i)] = int64Of(PQgetvalue(r.get(), i, 0));
    return out;
}

} // namespace

bool Connection::prepareChangeLog()
{
    if (!conn_) return false;
    if (hasChangeLog(conn_)) return true;
    // As the tables are made: one desktop adds the log, the others find it.
    if (!exec("BEGIN")) return false;
    if (!exec("SELECT pg_advisory_xact_lock(7262070061)")) {
        exec("ROLLBACK");
        return false;
    }
    if (!hasChangeLog(conn_)) {
        for (const char* sql : kChangeLog) {
            if (!exec(sql)) {
                exec("ROLLBACK");
                return false;
            }
        }
    }
    return exec("COMMIT");
}

std::optional<RegisterMark> Connection::registerMark()
{
    if (!conn_ || !hasChangeLog(conn_)) return std::nullopt;
    // A writer that hangs must not hold the start: then the whole register is read.
    if (!exec("BEGIN") || !exec("SET LOCAL lock_timeout = '3s'")
        || !exec(std::string("SELECT pg_advisory_xact_lock(") + kPositionLock + ")")) {
        exec("ROLLBACK");
        return std::nullopt;
    }
    Result r(PQexec(conn_, "SELECT identity, pruned_upto, change_position FROM scad_register_mark()"));
    const bool ok = PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1;
    if (!exec("COMMIT") || !ok) return std::nullopt;
    RegisterMark mark;
    mark.identity = PQgetvalue(r.get(), 0, 0);
    mark.schema = kSchemaVersion;
    mark.prunedUpTo = int64Of(PQgetvalue(r.get(), 0, 1));
    mark.position = int64Of(PQgetvalue(r.get(), 0, 2));
    return mark;
}

std::optional<std::vector<std::int64_t>> Connection::changedSince(std::int64_t position)
{
    return ids(conn_, "SELECT id FROM scaddata WHERE change_seq > $1::bigint", position);
}

std::optional<std::vector<std::int64_t>> Connection::deletedSince(std::int64_t position)
{
    return ids(conn_, "SELECT id FROM scad_deleted WHERE change_seq > $1::bigint", position);
}

void Connection::pruneDeletions()
{
    if (!conn_ || !hasChangeLog(conn_)) return;
    const std::string sql = "WITH gone AS (DELETE FROM scad_deleted WHERE deleted_at < now() - interval '"
                            + std::to_string(kKeepKeysDays)
                            + " days' RETURNING change_seq) UPDATE scad_register SET pruned_upto ="
                              " GREATEST(pruned_upto, (SELECT max(change_seq) FROM gone)) WHERE EXISTS (SELECT 1 FROM gone)";
    Result r(PQexec(conn_, sql.c_str()));
}

} // namespace pg
