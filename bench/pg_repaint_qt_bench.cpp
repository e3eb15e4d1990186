// From "Conferma" on one desktop to the repainted grid on another: a second
// process commits a new entry (the row posted in its table, as "Conferma"
// posts it) while this process runs the main window's grid behind the
// shared register's link to the event loop; the time runs from just before
// that post to the end of the first paint of this grid that follows the
// row's arrival. Then the same while a third process posts without pause.
//
//   pg_repaint_qt_bench [--rows N] [--confirms K]   (needs PostgreSQL 15)
// Prints key=value lines; times in milliseconds.
#include <QApplication>
#include <QEvent>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../tests/data/server/pg_test_server.h"
#include "app/pg_link.h"
#include "data/data_module.h"
#include "data/server/pg_shared_register.h"
#include "data/scad_fields.h"
#include "platform/qt/grid/grid_widget.h"
#include "ui/main/main_window.h"

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC: one clock for every process

double nowMs() { return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count(); }

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Another desktop: its own table and shared register, in its own process.
struct OtherDesktop {
    explicit OtherDesktop(const std::string& conninfo, const std::string& folder) : table(scad::scheduleFields())
    {
        scad::setUpScheduleTable(table, scad::NewRows::WithInsertDefaults);
        table.open();
        shared = std::make_unique<pg::SharedRegister>(table, conninfo, folder);
        if (!shared->open()) {
            std::fprintf(stderr, "%s\n", shared->error().c_str());
            ::_exit(1);
        }
    }
    // An entry due before any other, so that it shows at the grid's top.
    void post(int i)
    {
        table.append();
        table.setPendingDate(scad::kDScadenza, platform::makeDate(1990, 1, 1));
        table.setPendingText(scad::kDescrizione, "Dall'altra postazione " + std::to_string(i));
        table.setPendingAmount(scad::kImportoAttivo, i);
        table.post();
    }
    platform::MemTable table;
    std::unique_ptr<pg::SharedRegister> shared;
};

// Times the end of each paint of one widget.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool paint = receiver == watched && event->type() == QEvent::Paint;
        const bool result = QApplication::notify(receiver, event);
        if (paint && onPainted) onPainted();
        return result;
    }
    QObject* watched = nullptr;
    std::function<void()> onPainted;
};

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int rows = 10000, confirms = 50;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rows")) rows = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--confirms")) confirms = std::atoi(argv[i + 1]);
    }
    char scratch[] = "/tmp/scadpgrepaint-XXXXXX";
    const std::string dir = ::mkdtemp(scratch);
    // Gone after everything else, the end of run's copies included.
    struct Scratch {
        std::string path;
        ~Scratch() { std::system(("rm -rf '" + path + "'").c_str()); }
    } removed{dir};
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    platform::setCurrentRegional(platform::RegionalSettings::italian());
    pgtest::Server server;
    if (!server.start()) {
        std::printf("skipped=%s\n", server.why().c_str());
        return 0;
    }
    const std::string db = server.newDatabase();
    const std::string conninfo = server.conninfo(db);
    {
        OtherDesktop first(conninfo, dir + "/first/");  // makes the tables
    }
    server.sql(db, "INSERT INTO scaddata (d_scadenza, descrizione, importo_attivo, t_inserimento, numscad)"
                   " SELECT DATE '2026-01-01' + (i % 700), 'Scadenza ' || i, i % 1000, ' ', '260101120000'"
                   " FROM generate_series(1, " + std::to_string(rows) + ") AS i");

    // The desktop that confirms: one entry for each byte it reads, the
    // time just before its post written back.
    int go[2], said[2];
    if (::pipe(go) != 0 || ::pipe(said) != 0) return 1;
    const pid_t confirmer = ::fork();
    if (confirmer == 0) {
        ::close(go[1]);
        ::close(said[0]);
        OtherDesktop a(conninfo, dir + "/a/");
        char c;
        for (int i = 0; ::read(go[0], &c, 1) == 1; ++i) {
            const double start = nowMs();
            a.post(i);
            if (::write(said[1], &start, sizeof start) != sizeof start) break;
        }
        ::_exit(0);
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    TDM1 dm;
    platform::MemTable& table = dm.ScadData;
    table.close();
    table.open();
    pg::SharedRegister shared(table, conninfo, dir + "/b/");
    if (!shared.open()) {
        std::fprintf(stderr, "%s\n", shared.error().c_str());
        return 1;
    }
    PgLink link(shared);
    TFFMAIN mainWindow;
    mainWindow.resize(966, 587);
    mainWindow.show();
    auto* grid = mainWindow.findChild<platform::qt::GridWidget*>();
    if (!grid) return 1;
    app.watched = grid->viewport();
    for (int i = 0; i < 20; ++i) app.processEvents();

    auto measure = [&](int n) {
        std::vector<double> out;
        for (int i = 0; i < n; ++i) {
            const std::size_t before = table.recordCount();
            double painted = 0;
            app.onPainted = [&] {
                if (table.recordCount() > before && painted == 0) painted = nowMs();
            };
            const char c = 'x';
            if (::write(go[1], &c, 1) != 1) break;
            const double deadline = nowMs() + 5000;
            while (painted == 0 && nowMs() < deadline) app.processEvents(QEventLoop::AllEvents, 5);
            double start = 0;
            if (::read(said[0], &start, sizeof start) != sizeof start) break;
            app.onPainted = nullptr;
            if (painted > 0) out.push_back(painted - start);
            // Settle before the next one.
            for (int k = 0; k < 5; ++k) app.processEvents();
        }
        return out;
    };
    const std::vector<double> quiet = measure(confirms);
    std::printf("rows=%d\nconfirms=%zu\nrepaint_median_ms=%.2f\nrepaint_p90_ms=%.2f\nrepaint_max_ms=%.2f\n", rows,
                quiet.size(), percentile(quiet, 0.5), percentile(quiet, 0.9), percentile(quiet, 1.0));

    // A third desktop posting without pause.
    const pid_t busy = ::fork();
    if (busy == 0) {
        OtherDesktop c(conninfo, dir + "/c/");
        for (int i = 0;; ++i) c.post(1000000 + i);
    }
    const std::string countSql = "SELECT count(*) FROM scaddata";
    const long countBefore = std::atol(server.value(db, countSql).c_str());
    const double loadStart = nowMs();
    const std::vector<double> loaded = measure(confirms);
    const double seconds = (nowMs() - loadStart) / 1000;
    ::kill(busy, SIGKILL);
    ::waitpid(busy, nullptr, 0);
    const long posted = std::atol(server.value(db, countSql).c_str()) - countBefore - static_cast<long>(loaded.size());
    std::printf("loaded_posts_per_s=%.0f\nloaded_confirms=%zu\nloaded_repaint_median_ms=%.2f\nloaded_repaint_p90_ms=%.2f\n"
                "loaded_ratio=%.2f\n",
                static_cast<double>(posted) / seconds, loaded.size(), percentile(loaded, 0.5), percentile(loaded, 0.9),
                percentile(loaded, 0.5) / std::max(0.001, percentile(quiet, 0.5)));
    ::kill(confirmer, SIGKILL);
    ::waitpid(confirmer, nullptr, 0);
    return 0;
}
