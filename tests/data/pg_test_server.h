#pragma once
// A PostgreSQL 15 server of the test's own: a cluster made with initdb in a
// scratch folder, run by an ordinary user (the server refuses root), on a
// Unix socket only. Role "scadpw" logs in with a password ("giusta"), every
// other role without one.
#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace pgtest {

inline const std::string kBin = "/usr/lib/postgresql/15/bin/";

class Server {
public:
    // False, with why(), when there is no server to be had here.
    bool start()
    {
        if (::access((kBin + "initdb").c_str(), X_OK) != 0 || ::access((kBin + "pg_ctl").c_str(), X_OK) != 0) {
            why_ = "PostgreSQL 15 is not installed (" + kBin + ")";
            return false;
        }
        if (::geteuid() == 0) {
            if (!run("setpriv --reuid=nobody --regid=nogroup --clear-groups true")) {
                why_ = "no ordinary user to run the server as";
                return false;
            }
            prefix_ = "setpriv --reuid=nobody --regid=nogroup --clear-groups -- ";
        }
        char scratch[] = "/tmp/scadpg-XXXXXX";
        if (!::mkdtemp(scratch)) return false;
        root_ = scratch;
        ::chmod(root_.c_str(), 0755);
        if (!prefix_.empty()) run("chown nobody:nogroup '" + root_ + "'");
        socketDir = root_;
        dataDir = root_ + "/cluster";
        if (!run(prefix_ + kBin + "initdb -D '" + dataDir + "' -U postgres -A trust -E UTF8 --no-locale --no-sync")) {
            why_ = "initdb failed";
            return false;
        }
        std::ofstream(dataDir + "/pg_hba.conf") << "local all scadpw scram-sha-256\nlocal all all trust\n";
        if (!startAgain()) {
            why_ = "the server did not start";
            return false;
        }
        return sql("postgres", "CREATE ROLE scad LOGIN") && sql("postgres", "CREATE ROLE scadpw LOGIN PASSWORD 'giusta'");
    }
    ~Server()
    {
        if (!root_.empty()) {
            stop();
            run("rm -rf '" + root_ + "'");
        }
    }

    const std::string& why() const { return why_; }

    bool startAgain()
    {
        return run(prefix_ + kBin + "pg_ctl -D '" + dataDir + "' -l '" + root_ + "/log' -w -t 60 -o \"-c listen_addresses='' -k " + socketDir
                   + " -c fsync=off -c full_page_writes=off\" start");
    }
    // As a crash or a pulled cable leaves it: no goodbye to the clients.
    bool stop() { return run(prefix_ + kBin + "pg_ctl -D '" + dataDir + "' -m immediate -w stop"); }

    // A new database of its own for one test, owned by "scad" (which makes
    // the tables there, as the program's role does on first use).
    std::string newDatabase()
    {
        const std::string name = "reg" + std::to_string(++databases_);
        sql("postgres", "CREATE DATABASE " + name + " OWNER scad");
        return name;
    }
    std::string conninfo(const std::string& db, const std::string& user = "scad") const
    {
        return "host=" + socketDir + " dbname=" + db + " user=" + user;
    }

    // Runs `statement` as the superuser; true when it succeeded.
    bool sql(const std::string& db, const std::string& statement) { return query(db, statement, nullptr); }
    // The first column of the first row of `statement`'s answer ("" when none).
    std::string value(const std::string& db, const std::string& statement)
    {
        std::string out;
        query(db, statement, &out);
        return out;
    }

private:
    bool query(const std::string& db, const std::string& statement, std::string* out)
    {
        bool ok = false;
        PGconn* c = PQconnectdb(("host=" + socketDir + " dbname=" + db + " user=postgres").c_str());
        std::string v;
        if (PQstatus(c) == CONNECTION_OK) {
            PGresult* r = PQexec(c, statement.c_str());
            ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) v = PQgetvalue(r, 0, 0);
            PQclear(r);
        }
        PQfinish(c);
        if (out) *out = v;
        return ok;
    }
    static bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

    std::string prefix_, root_, why_;
    int databases_ = 0;

public:
    std::string socketDir, dataDir;
};

} // namespace pgtest
