#pragma once
// A PostgreSQL 15 server of the test's own: a cluster made with initdb in a
// scratch folder, run by an ordinary user (the server refuses root), on a
// Unix socket only. Role "scadpw" logs in with a password ("giusta"), every
// other role without one.
#include <dirent.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

    // The server hangs, as on a network that stops answering: its
    // postmaster and every backend stopped (SIGSTOP), until resume().
    bool pause() { return signalAll(SIGSTOP); }
    bool resume() { return signalAll(SIGCONT); }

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
    bool signalAll(int signal)
    {
        std::ifstream pidFile(dataDir + "/postmaster.pid");
        pid_t postmaster = 0;
        if (!(pidFile >> postmaster) || postmaster <= 0) return false;
        std::vector<pid_t> pids = {postmaster};
        if (DIR* proc = ::opendir("/proc")) {
            while (const dirent* e = ::readdir(proc)) {
                const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
                if (pid <= 0) continue;
                std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
                std::string line;
                std::getline(stat, line);
                // pid (comm) state ppid ...: the name may hold spaces.
                const std::size_t close = line.rfind(')');
                if (close == std::string::npos) continue;
                char state = 0;
                pid_t parent = 0;
                if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == postmaster)
                    pids.push_back(pid);
            }
            ::closedir(proc);
        }
        bool ok = true;
        for (const pid_t pid : pids) ok = ::kill(pid, signal) == 0 && ok;
        return ok;
    }
    static bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

    std::string prefix_, root_, why_;
    int databases_ = 0;

public:
    std::string socketDir, dataDir;
};

} // namespace pgtest
