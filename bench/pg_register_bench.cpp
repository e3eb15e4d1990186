// The register on a PostgreSQL server against the register in its file, in
// one run on one machine: reading a register of a million rows (from the
// server, from a local snapshot and the changes since, from the file: the
// ratios are the figures), the time from one
// desktop's commit to the row in another desktop's table, and a commit
// while a third desktop posts without pause.
//
//   pg_register_bench [rows]   (default 1,000,000; needs PostgreSQL 15)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/data/server/pg_test_server.h"
#include "cpu_time.h"
#include "data/data_file.h"
#include "data/server/pg_connection.h"
#include "data/server/pg_shared_register.h"
#include "data/scad_fields.h"
#include "platform/regional/regional_settings.h"
#include "register_generator.h"

namespace {

using Clock = std::chrono::steady_clock;
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Desktop {
    explicit Desktop(const std::string& conninfo, const std::string& programDir = "/bench/program/")
        : table(scad::scheduleFields())
    {
        scad::setUpScheduleTable(table, scad::NewRows::WithInsertDefaults);
        table.open();
        shared = std::make_unique<pg::SharedRegister>(table, conninfo, programDir);
    }
    void post(int i)
    {
        table.append();
        table.setPendingText(scad::kDescrizione, "Bench " + std::to_string(i));
        table.setPendingAmount(scad::kImportoAttivo, i);
        table.post();
    }
    platform::MemTable table;
    std::unique_ptr<pg::SharedRegister> shared;
};

// Processor seconds a server backend has used so far (the server runs on
// this machine here): user and system time from /proc.
double backendCpuSeconds(const std::string& pid)
{
    std::ifstream in("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    platform::setCurrentRegional(platform::RegionalSettings::italian());
    char scratch[] = "/tmp/scadpgbench-XXXXXX";
    const std::string dir = ::mkdtemp(scratch);
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    pgtest::Server server;
    if (!server.start()) {
        std::printf("skipped: %s\n", server.why().c_str());
        return 0;
    }
    const std::string db = server.newDatabase();

    // The file.
    const std::string file = dir + "/Scaddata.dat";
    {
        std::string text = bench::RegisterGenerator::header();
        bench::RegisterGenerator gen;
        for (std::size_t i = 0; i < rows; ++i) gen.appendLine(text, i, rows);
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    double fileMs = 1e9, serverMs = 1e9, fileCpu = 1e9, serverCpu = 1e9, clientCpu = 1e9;
    {
        Desktop first(server.conninfo(db));
        if (!first.shared->open() || !first.shared->copyInDataFile(file)) {
            std::printf("copy failed: %s\n", first.shared->error().c_str());
            return 1;
        }
    }
    // A desktop's snapshot, then a day's changes by others: 800 modifies,
    // 100 deletes, 100 inserts.
    {
        Desktop kept(server.conninfo(db), "/bench/snapshot/");
        if (!kept.shared->open() || !kept.shared->keepSnapshot()) {
            std::printf("no snapshot: %s\n", kept.shared->error().c_str());
            return 1;
        }
    }
    server.sql(db, "UPDATE scaddata SET importo_attivo = importo_attivo + 1 WHERE id IN"
                   " (SELECT id FROM scaddata ORDER BY id LIMIT 800)");
    server.sql(db, "DELETE FROM scaddata WHERE id IN (SELECT id FROM scaddata ORDER BY id DESC LIMIT 100)");
    server.sql(db, "INSERT INTO scaddata (descrizione, importo_attivo) SELECT 'Nuova ' || g, g"
                   " FROM generate_series(1, 100) g");
    double snapshotMs = 1e9;
    server.sql(db, "VACUUM ANALYZE scaddata");
    // Wall time counts the other work of a shared machine, and here the
    // server's too; processor time (this process, plus the server backend
    // that sent the rows) is the steadier figure.
    for (int round = 0; round < 5; ++round) {
        platform::MemTable t(scad::scheduleFields());
        scad::setUpScheduleTable(t);
        t.open();
        auto start = Clock::now();
        double cpu = cpuSeconds();
        (void)LoadDataFile(t, file);
        fileMs = std::min(fileMs, ms(Clock::now() - start));
        fileCpu = std::min(fileCpu, cpuSeconds() - cpu);

        Desktop d(server.conninfo(db));
        start = Clock::now();
        cpu = cpuSeconds();
        if (!d.shared->open()) return 1;
        const double wall = ms(Clock::now() - start), own = cpuSeconds() - cpu;
        const std::string backend =
            server.value(db, "SELECT pid FROM pg_stat_activity WHERE application_name = 'scadenzario' AND datname = '"
                                 + db + "'");
        serverMs = std::min(serverMs, wall);
        serverCpu = std::min(serverCpu, own + backendCpuSeconds(backend));
        clientCpu = std::min(clientCpu, own);
        if (d.table.recordCount() != t.recordCount()) std::printf("row counts differ!\n");

        Desktop again(server.conninfo(db), "/bench/snapshot/");
        start = Clock::now();
        if (!again.shared->open() || !again.shared->startedFromSnapshot()) {
            std::printf("the start from the snapshot failed: %s\n", again.shared->error().c_str());
            return 1;
        }
        snapshotMs = std::min(snapshotMs, ms(Clock::now() - start));
        if (again.table.recordCount() != t.recordCount()) std::printf("row counts differ from the snapshot!\n");
    }
    std::printf("load %zu rows: file %.0f ms, server %.0f ms, ratio %.2f (goal <= 2); processor time: file %.0f ms,"
                " server %.0f ms (this process %.0f ms and the server backend), ratio %.2f\n",
                rows, fileMs, serverMs, serverMs / fileMs, fileCpu * 1000, serverCpu * 1000, clientCpu * 1000,
                serverCpu / fileCpu);

    std::printf("start with %zu rows: from the snapshot and 1,000 changes %.0f ms, first start (no snapshot) %.0f ms,"
                " the file %.0f ms; ratios to the file %.2f (goal <= 1.2) and %.2f (goal <= 2)\n",
                rows, snapshotMs, serverMs, fileMs, snapshotMs / fileMs, serverMs / fileMs);
    std::printf("snapshot_start_ms=%.0f\nfirst_start_ms=%.0f\nfile_load_ms=%.0f\n", snapshotMs, serverMs, fileMs);

    // From a commit on one desktop to the row in the other's table.
    const std::string small = server.newDatabase();
    Desktop a(server.conninfo(small)), b(server.conninfo(small));
    a.shared->open();
    b.shared->open();
    auto latency = [&](int n) {
        std::vector<double> out;
        for (int i = 0; i < n; ++i) {
            const std::size_t before = b.table.recordCount();
            const auto start = Clock::now();
            a.post(i);
            while (b.table.recordCount() == before) {
                b.shared->readNotices();
                b.shared->applyRemoteChanges();
            }
            out.push_back(ms(Clock::now() - start));
        }
        return out;
    };
    const std::vector<double> quiet = latency(50);
    std::printf("commit to the other desktop's table: median %.2f ms (goal < 100 ms to the repainted grid)\n",
                median(quiet));

    // The same while a third desktop posts continuously.
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::thread busy([&] {
        Desktop c(server.conninfo(small));
        c.shared->open();
        for (int i = 0; !stop; ++i) {
            c.post(i);
            ++posted;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto loadStart = Clock::now();
    const int postedBefore = posted;
    const std::vector<double> loaded = latency(50);
    const double seconds = ms(Clock::now() - loadStart) / 1000;
    stop = true;
    busy.join();
    std::printf("the same under a desktop posting continuously (%.0f posts/s): median %.2f ms, ratio %.2f\n",
                (posted - postedBefore) / seconds, median(loaded), median(loaded) / median(quiet));
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
