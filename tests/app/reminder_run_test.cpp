// The reminder run of the real program, with a real notification service
// (dunst) on a virtual display and a private session bus, under a fixed
// day: what reaches the service, what "Apri" starts, and the cases where
// nothing is shown. Also the second start of the program on the same
// folder, which brings the running window forward.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fault_program_run.h"
#include "virtual_desktop.h"

namespace {

using namespace fault;

// Sunday 15 March 2026: two entries overdue, three due within seven days,
// one settled, one further ahead.
std::string dueRegister()
{
    std::string text = kHeader;
    for (const char* row : {"10/03/2026\taffitto\t01/01/1900\t\t0,00\t0,00\t1000,00\t\t \t260101120000",
                            "12/03/2026\tluce\t01/01/1900\t\t0,00\t0,00\t234,00\t\t \t260101120001",
                            "13/03/2026\tgas\t01/01/1900\t\t0,00\t0,00\t99,00\t\tS\t260101120002",
                            "16/03/2026\tfattura 12\t01/01/1900\t\t0,00\t200,00\t0,00\t\t \t260101120003",
                            "18/03/2026\tfattura 13\t01/01/1900\t\t0,00\t300,00\t80,00\t\t \t260101120004",
                            "22/03/2026\tnota\t01/01/1900\t\t0,00\t0,00\t0,00\t\t \t260101120005",
                            "30/03/2026\tpiù avanti\t01/01/1900\t\t0,00\t7,00\t0,00\t\t \t260101120006"})
        text += std::string(row) + "\r\n";
    return cp1252(text);
}
// Fixes the program's day to Sunday 15 March 2026, so every due date below is judged against that
// day and not the real date.
const char* const kToday = "SCADENZARIO_OGGI=2026-03-15";
// Traced from dueRegister: 10/03 (1000,00) and 12/03 (234,00) are past and unsettled, giving 2
// overdue and 1.234,00 to pay. 13/03 carries S and is left out. 16/03, 18/03 and 22/03 fall within
// the seven days ending 22/03, giving 200+300 = 500 to collect and 80 to pay. 30/03 is beyond the
// window.
const char* const kDueBody = "2 scadute: da pagare 1.234,00 \u00B7 3 entro 7 giorni: da incassare 500,00, da pagare 80,00";

// A private session bus, a notification service on the virtual display, and
// a monitor of what is sent to it.
class NotificationDesk {
public:
    // Returns false as soon as a tool is missing or a process does not come up, so callers can
    // assert on it. With withService false, the result is a bus on which nobody owns the
    // notification service.
    bool start(const VirtualDesktop& desktop, bool withService = true)
    {
        // All four tools are checked before anything starts, so a missing one leaves no processes
        // half started.
        for (const char* t : {"dbus-daemon", "dbus-monitor", "dunst", "dunstctl"})
            if (findTool(t).isEmpty()) return false;
        bus_.start(findTool("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!bus_.waitForStarted(10000)) return false;
        // dbus-daemon prints its address and then a newline. Output is gathered in 100 ms waits,
        // at most 100 of them (about ten seconds), until the newline has arrived.
        for (int i = 0; i < 100 && !address_.contains('\n'); ++i) {
            bus_.waitForReadyRead(100);
            address_ += bus_.readAllStandardOutput();
        }
        address_ = address_.trimmed();
        if (address_.isEmpty()) return false;
        env_ = desktop.environment();
        // This environment is shared by the monitor, dunst and every dunstctl call, so all of them
        // reach this private bus and not the desktop's own.
        env_.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(address_));
        monitor_.setProcessEnvironment(env_);
        monitor_.start(findTool("dbus-monitor"),
                       {"--address", QString::fromLatin1(address_),
                        "interface='org.freedesktop.Notifications'"});
        if (!monitor_.waitForStarted(10000)) return false;
        // Without dunst, the desk is ready once the monitor's own connection shows NameAcquired in
        // its output, so nothing sent afterwards is missed.
        if (!withService) return waitFor([&] { return monitorText().contains("NameAcquired"); });
        // The test process id in the name keeps parallel test processes from sharing one config
        // file.
        config_ = QDir::tempPath() + "/reminder_run_test_dunstrc" + QString::number(::getpid());
        // Notifications stay until answered, as they would for a user away
        // from the desk.
        std::ofstream(config_.toStdString()) << "[global]\n" << (markup_.empty() ? "" : "    markup = " + markup_ + "\n")
                                              << "    font = DejaVu Sans 11\n    width = 560\n"
                                                 "    offset = 20x40\n    icon_path = " << icons_.toStdString()
                                              << "\n    max_icon_size = 48\n"
                                                 "[urgency_normal]\n    timeout = 0\n[urgency_critical]\n    timeout = 0\n";
        dunst_.setProcessEnvironment(env_);
        dunst_.start(findTool("dunst"), {"-config", config_});
        if (!dunst_.waitForStarted(10000)) return false;
        // dunstctl answering "0" shows that dunst is up on this bus and starts with nothing on
        // screen, which the later counts of 1 and 0 rely on.
        return waitFor([&] { return dunstctl({"count", "displayed"}).trimmed() == "0"; });
    }
    ~NotificationDesk()
    {
        // Clients stop before the bus they use. Each gets SIGTERM first and is killed only if it
        // has not ended within five seconds.
        for (QProcess* p : {&dunst_, &monitor_, &bus_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill();
            p->waitForFinished(1000);
        }
        // config_ is set only when dunst was started, so a desk without the service has no file to
        // remove.
        if (!config_.isEmpty()) QFile::remove(config_);
    }

    // In the NAME=value form used by the environment lists that ProgramRun takes.
    std::string busVariable() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_.toStdString(); }
    void setIconFolder(const QString& folder) { icons_ = folder; }
    // dunst's "markup" setting (full, strip, no); its default unless set.
    void setMarkup(const char* markup) { markup_ = markup; }

    // The text dunst drew for the last notification closed, with its own
    // markup's entities read back as Pango reads them.
    QString shownMessage()
    {
        // Reads data[0][0].message.data from the history JSON. A missing key yields an empty
        // QString rather than an error, so an empty history gives "".
        const QJsonArray closed =
            QJsonDocument::fromJson(dunstctl({"history"})).object().value("data").toArray().at(0).toArray();
        QString text = closed.at(0).toObject().value("message").toObject().value("data").toString();
        // &amp; is replaced last. If it went first, a message holding "&amp;lt;" would become
        // "&lt;" and then "<", reading one entity twice.
        const std::pair<const char*, const char*> entities[] = {
            {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
        for (const auto& [entity, letter] : entities) text.replace(QLatin1String(entity), QLatin1String(letter));
        return text;
    }

    // Everything sent to the service so far.
    QString monitorText()
    {
        // Without an event loop, output is taken in only while waited for.
        monitor_.waitForReadyRead(20);
        // seen_ keeps everything read so far, because the pipe hands each byte over only once.
        // Every call therefore returns the full history, which notifyCalls counts over.
        seen_ += QString::fromUtf8(monitor_.readAllStandardOutput());
        return seen_;
    }
    // Counts every Notify since the monitor started, so a duplicate call that arrives before a
    // wait for exactly 1 makes that wait fail.
    int notifyCalls() { return static_cast<int>(monitorText().count("member=Notify")); }

    // Runs synchronously on the private bus. If the tool has not finished within ten seconds,
    // whatever it printed so far is returned.
    QByteArray dunstctl(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(findTool("dunstctl"), args);
        p.waitForFinished(10000);
        return p.readAllStandardOutput();
    }

    // Polls done every 50 ms until ms have passed, then asks once more, so a condition met in the
    // last interval still counts. It runs no event loop, so done must pull its own data, as
    // monitorText does.
    template <typename F>
    static bool waitFor(F done, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (done()) return true;
            QThread::msleep(50);
        }
        return done();
    }

private:
    QProcess bus_, monitor_, dunst_;
    QByteArray address_;
    QProcessEnvironment env_;
    QString config_;
    // Without setIconFolder, dunst is pointed at a folder that does not exist and finds no icon.
    QString icons_ = QStringLiteral("/nonexistent");
    // Left empty, the markup line is left out of the config and dunst keeps its default.
    std::string markup_;
    QString seen_;
};

// The processes running the executable at `exe`, with their command lines.
std::vector<std::pair<pid_t, std::string>> runsOf(const std::string& exe)
{
    // Entries of /proc that are not numbers are skipped. A process that exits meanwhile reads as
    // an empty command line and does not match.
    std::vector<std::pair<pid_t, std::string>> runs;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number) continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // argv[0] must equal exe exactly: the NUL after it stops a longer path that begins with
        // the same text from matching.
        if (line.rfind(exe + '\0', 0) != 0) continue;
        // Each NUL becomes a space, so a listed command line always ends in a space, as in "...
        // --filtro-promemoria 2026-03-22 ".
        std::replace(line.begin(), line.end(), '\0', ' ');
        runs.emplace_back(pid, line);
    }
    return runs;
}

void endRuns(const std::string& exe)
{
    // Every matching process is killed outright. The wait of up to ten seconds lasts until none is
    // listed, so the next test starts with no copy running.
    for (const auto& [pid, line] : runsOf(exe)) ::kill(pid, SIGKILL);
    NotificationDesk::waitFor([&] { return runsOf(exe).empty(); }, 10000);
}

class ReminderRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test is skipped, not failed, on machines without the display tools.
        if (!desktop.start()) GTEST_SKIP() << "no virtual display (Xvfb, openbox, xdotool)";
        folder.install();
        exe = folder.dir + "scadenzario";
        // The runtime folder as a session has it: the user's alone.
        ::chmod(folder.home.c_str(), 0700);
    }
    void TearDown() override
    {
        // exe stays empty only when SetUp skipped early. Otherwise every copy still running is
        // killed, including copies started through Apri.
        if (!exe.empty()) endRuns(exe);
    }
    std::vector<std::string> env(const NotificationDesk& desk, std::vector<std::string> more = {}) const
    {
        // Each reminder run gets the desk's bus, the virtual display and the fixed day, added
        // after whatever the caller passes.
        more.push_back(desk.busVariable());
        more.push_back("DISPLAY=" + desktop.display().toStdString());
        more.push_back(kToday);
        return more;
    }

    VirtualDesktop desktop;
    ProgramFolder folder;
    std::string exe;
};

TEST_F(ReminderRunTest, OneNotificationNamesAndSumsTheDueEntriesAndApriShowsThemFiltered)
{
    writeBytes(folder.dataFile(), dueRegister());
    // The icon where the user's icon theme holds it.
    const std::string icons = folder.data + "/icons/hicolor/48x48/apps/";
    // The icon goes into the data folder's hicolor tree, and that same folder becomes dunst's
    // icon_path.
    QDir().mkpath(QString::fromStdString(icons));
    QFile::copy(QStringLiteral(SCAD_TEST_DATA "/../../desktop/icons/48x48/it.scadenzario.Scadenzario.png"), QString::fromStdString(icons + "it.scadenzario.Scadenzario.png"));
    NotificationDesk desk;
    desk.setIconFolder(QString::fromStdString(icons));
    ASSERT_TRUE(desk.start(desktop)) << "no session bus or dunst";
    // The register bytes before the run, compared at the end: neither the notification nor Apri
    // may rewrite the register.
    const std::string before = readBytes(folder.dataFile());

    ProgramRun run(folder, {}, env(desk), {"--promemoria"});
    ASSERT_TRUE(desk.waitFor([&] { return desk.notifyCalls() == 1; })) << run.output() << desk.monitorText().toStdString();
    const QString sent = desk.monitorText();
    // The Notify arguments in the order dbus-monitor prints them: application name, replaced id 0
    // (a new notification), icon name, summary and body.
    EXPECT_TRUE(sent.contains("string \"Scadenzario\"\n   uint32 0\n   string \"it.scadenzario.Scadenzario\"\n"
                              "   string \"Scadenze\"\n   string \"" + QString::fromUtf8(kDueBody) + "\"\n"))
        << sent.toStdString();
    EXPECT_TRUE(sent.contains("string \"desktop-entry\"\n         variant             string \"it.scadenzario.Scadenzario\""))
        << sent.toStdString();
    EXPECT_TRUE(sent.contains("string \"apri\"\n      string \"Apri\"")) << sent.toStdString();
    EXPECT_EQ(desk.dunstctl({"count", "displayed"}).trimmed(), "1");
    // The reminder run stays alive while the notification waits for an answer.
    EXPECT_FALSE(run.ended()) << "it waits for the answer";

    // "Apri": the program starts, asked to filter on the entries named.
    desk.dunstctl({"action", "0"});
    // After Apri, the reminder run ends with status 0, leaving the newly started copy running.
    EXPECT_EQ(run.waitForEnd(20), 0) << run.output();
    ASSERT_TRUE(desk.waitFor([&] { return runsOf(exe).size() == 1; })) << run.output();
    // 2026-03-22 is 15 March plus the seven days, the end of the window the notification counted.
    EXPECT_EQ(runsOf(exe).front().second, exe + " --filtro-promemoria 2026-03-22 ");
    EXPECT_EQ(desk.dunstctl({"count", "displayed"}).trimmed(), "0") << "answered, the notification is gone";
    EXPECT_EQ(readBytes(folder.dataFile()), before);
}

TEST_F(ReminderRunTest, NothingIsShownWhenNothingIsDue)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> args;
    };
    // 23/03 is eight days after 15 March, one past the window. With --giorni 3 the window ends on
    // 18/03, so 20/03 falls outside. The last case has no data file at all.
    const Case cases[] = {
        {"only settled entries and one further ahead", cp1252(kHeader + "10/03/2026\tx\t01/01/1900\t\t0,00\t0,00\t5,00\t\tS\t1\r\n"
                                                                        "23/03/2026\tx\t01/01/1900\t\t0,00\t0,00\t5,00\t\t \t2\r\n"),
         {"--promemoria"}},
        {"fewer days ahead", cp1252(kHeader + "20/03/2026\tx\t01/01/1900\t\t0,00\t1,00\t0,00\t\t \t1\r\n"),
         {"--promemoria", "--giorni", "3"}},
        {"no register yet", "", {"--promemoria"}},
    };
    NotificationDesk desk;
    ASSERT_TRUE(desk.start(desktop));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no file, so the case with empty bytes really runs without a
        // register.
        QFile::remove(QString::fromStdString(folder.dataFile()));
        if (!c.bytes.empty()) writeBytes(folder.dataFile(), c.bytes);
        ProgramRun run(folder, {}, env(desk), c.args);
        EXPECT_EQ(run.waitForEnd(20), 0) << run.output();
        // Nothing is printed either, not even a note that nothing is due.
        EXPECT_EQ(run.output(), "");
    }
    // A short pause lets a late Notify reach the monitor before the count.
    QThread::msleep(300);
    EXPECT_EQ(desk.notifyCalls(), 0) << desk.monitorText().toStdString();
    EXPECT_TRUE(folder.programFiles().isEmpty()) << "not even a lock file";
}

TEST_F(ReminderRunTest, ADamagedRegisterIsToldInTheNotification)
{
    // The valid rows before the damage are still counted, so the notification carries the full
    // kDueBody, and the damage note follows on its own line.
    writeBytes(folder.dataFile(), dueRegister() + "non è una riga\r\n\x01\x02\r\n");
    NotificationDesk desk;
    ASSERT_TRUE(desk.start(desktop));
    ProgramRun run(folder, {}, env(desk), {"--promemoria"});
    ASSERT_TRUE(desk.waitFor([&] { return desk.notifyCalls() == 1; })) << run.output();
    const QString sent = desk.monitorText();
    EXPECT_TRUE(sent.contains(QString::fromUtf8(kDueBody) + "\nIl registro delle scadenze \""
                              + QString::fromStdString(folder.dataFile()) + "\" è danneggiato alla riga 9"))
        << sent.toStdString();
    // close-all closes the notification without choosing any action, unlike action 0 in the first
    // test.
    desk.dunstctl({"close-all"});
    EXPECT_EQ(run.waitForEnd(20), 0) << run.output();
    EXPECT_TRUE(runsOf(exe).empty()) << "closing the notification starts nothing";
    EXPECT_EQ(folder.programFiles(), QStringList{"Scaddata.dat"}) << "no copy of the damaged file, no lock";
}

TEST_F(ReminderRunTest, FileTextInTheBodyIsNeverTakenForMarkup)
{
    // A damaged date cell, quoted in the notification: tags, an entity, quotes.
    const std::string cell = "<img src=\"/a.png\"> &amp; <b>('x')</b>";
    writeBytes(folder.dataFile(), cp1252(kHeader + cell + "\tx\t01/01/1900\t\t0,00\t0,00\t5,00\t\t \t1\r\n"));
    // The expected drawn text: < and > become single angle quotation marks and & becomes a
    // fullwidth ampersand, so no tag or entity survives while the cell stays readable.
    const QString inert = QString::fromUtf8("\u2039img src=\"/a.png\"\u203A \uFF06amp; "
                                            "\u2039b\u203A('x')\u2039/b\u203A");
    // dunst advertises "body-markup" whatever it does with it.
    for (const char* markup : {"full", "strip", "no"}) {
        SCOPED_TRACE(std::string("markup = ") + markup);
        // A fresh desk for each setting, because markup is written into dunst's config when dunst
        // starts.
        NotificationDesk desk;
        desk.setMarkup(markup);
        ASSERT_TRUE(desk.start(desktop));
        ProgramRun run(folder, {}, env(desk), {"--promemoria"});
        ASSERT_TRUE(desk.waitFor([&] { return desk.notifyCalls() == 1; })) << run.output();
        const QString sent = desk.monitorText();
        // Neither raw tags nor escaped entities go over the bus, so the body reads the same
        // whatever dunst does with markup.
        EXPECT_FALSE(sent.contains("<img") || sent.contains("&amp;") || sent.contains("&lt;")) << sent.toStdString();
        desk.dunstctl({"close-all"});
        EXPECT_EQ(run.waitForEnd(20), 0) << run.output();
        // What dunst draws: its markup of the notification, as Pango reads
        // it. The whole text, to the last words after the quoted cell.
        const QString shown = desk.shownMessage();
        EXPECT_TRUE(shown.contains(inert)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("le righe seguenti non sono state controllate.")) << shown.toStdString();
        QFile::remove(QString::fromStdString(folder.root() + "/program-output.txt"));
    }
}

TEST_F(ReminderRunTest, AnotherUsersLinkToTheRegisterIsNotFollowed)
{
    // The user's own register elsewhere, with entries due; in its place a
    // link to it that another user made.
    const std::string mine = folder.root() + "/private/Scaddata.dat";
    QDir().mkpath(QString::fromStdString(folder.root() + "/private"));
    writeBytes(mine, dueRegister());
    // The link takes the register's place in the program folder and points to the user's own file
    // in private.
    ASSERT_EQ(::symlink(mine.c_str(), folder.dataFile().c_str()), 0);
    if (isRoot()) {
        // lchown changes the owner of the link itself, not of the file behind it.
        ASSERT_EQ(::lchown(folder.dataFile().c_str(), 65534, 65534), 0);
    } else {
        GTEST_SKIP() << "a link of another user needs root to make";
    }
    NotificationDesk desk;
    ASSERT_TRUE(desk.start(desktop));
    ProgramRun run(folder, {}, env(desk), {"--promemoria"});
    // A notification is still sent, carrying the refusal instead of the counts.
    ASSERT_TRUE(desk.waitFor([&] { return desk.notifyCalls() == 1; })) << run.output();
    const QString sent = desk.monitorText();
    EXPECT_FALSE(sent.contains(QString::fromUtf8(kDueBody))) << "the file behind the link is not counted: "
                                                             << sent.toStdString();
    EXPECT_TRUE(sent.contains(QString::fromUtf8("Il registro delle scadenze non può essere letto (\"")
                              + QString::fromStdString(folder.dataFile())
                              + QString::fromUtf8("\" è un collegamento creato da un altro utente")))
        << sent.toStdString();
    desk.dunstctl({"close-all"});
    EXPECT_EQ(run.waitForEnd(20), 0) << run.output();
}

TEST_F(ReminderRunTest, WorksBesideAnOpenCopyAndApriBringsThatCopyForward)
{
    writeBytes(folder.dataFile(), dueRegister());
    NotificationDesk desk;
    ASSERT_TRUE(desk.start(desktop));
    // The open copy is started as a user would start it: without the fixed day, on the X11
    // platform.
    ProgramRun open(folder, {}, {desk.busVariable(), "QT_QPA_PLATFORM=xcb", "DISPLAY=" + desktop.display().toStdString()});
    ASSERT_TRUE(open.waitUntilIdle()) << open.output();
    // The files and the lock contents while the copy is open, compared after the reminder run to
    // show it took no lock of its own.
    const QStringList filesWhileOpen = folder.programFiles();
    const std::string lock = readBytes(folder.dir + "Scaddata.lock");

    ProgramRun run(folder, {}, env(desk), {"--promemoria"});
    ASSERT_TRUE(desk.waitFor([&] { return desk.notifyCalls() == 1; })) << run.output();
    EXPECT_TRUE(desk.monitorText().contains(QString::fromUtf8(kDueBody)));
    EXPECT_EQ(folder.programFiles(), filesWhileOpen);
    EXPECT_EQ(readBytes(folder.dir + "Scaddata.lock"), lock) << "the open copy's lock, untouched";

    desk.dunstctl({"action", "0"});
    EXPECT_EQ(run.waitForEnd(20), 0) << run.output();
    // The pause gives a second copy, if one were started, time to appear in /proc before the
    // count.
    QThread::msleep(500);
    ASSERT_EQ(runsOf(exe).size(), 1u) << "no second copy: the open one took the request";
    EXPECT_EQ(runsOf(exe).front().first, open.pid());
    EXPECT_EQ(open.endWithSigterm(), 0) << open.output();
}

TEST_F(ReminderRunTest, WithoutABusOrAServiceNothingIsShownAndTheRunSucceeds)
{
    writeBytes(folder.dataFile(), dueRegister());
    NotificationDesk bare;  // a session bus without a notification service
    ASSERT_TRUE(bare.start(desktop, false));
    struct Case {
        const char* what;
        std::vector<std::string> env;
        const char* says;
    };
    // The first case names a bus path that does not exist, the second leaves the variable out of
    // the list, and the third reaches a bus where nobody owns the notification service.
    const Case cases[] = {
        {"no session bus", {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus", kToday}, "nessun bus di sessione"},
        {"no bus named at all", {kToday}, "nessun bus di sessione"},
        {"a bus without a notification service", {bare.busVariable(), kToday}, "nessun servizio di notifica"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer t;
        t.start();
        ProgramRun run(folder, {}, c.env, {"--promemoria"});
        // Each case reports its reason and still ends with status 0.
        EXPECT_EQ(run.waitForEnd(30), 0) << run.output();
        const std::string out = run.output();
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // Exactly one line of output: the reason.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        // Under 30 seconds in all, so a missing bus or service does not leave the run hanging.
        EXPECT_LT(t.elapsed(), 30000);
        QFile::remove(QString::fromStdString(folder.root() + "/program-output.txt"));
    }
    EXPECT_EQ(folder.programFiles(), QStringList{"Scaddata.dat"});
}

TEST_F(ReminderRunTest, AWrongCommandLineIsRefusedWithAReason)
{
    // Days that are not a number, days that are negative, days with no value, days without
    // --promemoria, and a filter date not in the 2026-03-22 form that Apri passes.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--promemoria", "--giorni", "sette"}, {"--promemoria", "--giorni", "-1"},
          {"--promemoria", "--giorni"}, {"--giorni", "3"}, {"--filtro-promemoria", "22/03/2026"}}) {
        ProgramRun run(folder, {}, {}, args);
        // Status 2 marks a refused command line, distinct from the status 0 of the runs above.
        EXPECT_EQ(run.waitForEnd(20), 2) << args[0];
        EXPECT_NE(run.output().find("scadenzario: --"), std::string::npos) << run.output();
        QFile::remove(QString::fromStdString(folder.root() + "/program-output.txt"));
    }
    EXPECT_TRUE(folder.programFiles().isEmpty());
}

// The window id of the process's visible main window, "" when none.
QByteArray windowOf(const VirtualDesktop& desktop, pid_t pid)
{
    // xdotool lists one id per line and only the first is kept; an answer with no ids gives an
    // empty array after trimming.
    return desktop.xdotool({"search", "--onlyvisible", "--pid", QString::number(pid), "--name", "Scadenzario"})
        .split('\n')
        .front()
        .trimmed();
}

TEST_F(ReminderRunTest, ASecondStartBringsTheRunningWindowForward)
{
    writeBytes(folder.dataFile(), dueRegister());
    const std::vector<std::string> x11 = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + desktop.display().toStdString()};
    ProgramRun first(folder, {}, x11);
    ASSERT_TRUE(first.waitUntilIdle()) << first.output();
    QByteArray window;
    // Waits until the window is mapped and found, then keeps its id for xprop and for the
    // comparisons with the active window.
    ASSERT_TRUE(NotificationDesk::waitFor([&] { return !(window = windowOf(desktop, first.pid())).isEmpty(); }));

    auto hidden = [&] {
        // Minimised is read from the window manager state property, which then lists
        // _NET_WM_STATE_HIDDEN.
        return desktop.run("xprop", {"-id", QString::fromLatin1(window), "_NET_WM_STATE"}).contains("_NET_WM_STATE_HIDDEN");
    };
    auto active = [&] { return desktop.xdotool({"getactivewindow"}).trimmed() == window; };
    struct Case {
        const char* what;
        std::function<void()> hide;
        std::function<bool()> hidden;
    };
    QProcess other;
    // The cases run in order on the same window. After the first case it has been brought forward,
    // so the second starts from an active window.
    const Case cases[] = {
        {"another window in front",
         [&] {
             // xmessage opens a window that takes the focus. The wait ends once ours is no longer
             // active.
             other.start(findTool("xmessage"), {"-display", desktop.display(), "in primo piano"});
             NotificationDesk::waitFor([&] { return !active(); });
         },
         [&] { return !active(); }},
        {"minimised", [&] { desktop.xdotool({"windowminimize", "--sync", QString::fromLatin1(window)}); }, hidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.hide();
        ASSERT_TRUE(c.hidden());
        QElapsedTimer t;
        t.start();
        ProgramRun second(folder, {}, x11);
        EXPECT_EQ(second.waitForEnd(20), 0) << second.output();
        // The second start only passes the request on, so it must end within five seconds.
        EXPECT_LT(t.elapsed(), 5000) << "the second start ends at once";
        // Active and not hidden both: bringing a minimised window forward must also restore it.
        EXPECT_TRUE(NotificationDesk::waitFor([&] { return active() && !hidden(); }, 5000))
            << "active: " << desktop.xdotool({"getactivewindow"}).toStdString();
        EXPECT_EQ(second.output(), "");
    }
    // xmessage stays open through both cases and is killed only at the end.
    other.kill();
    other.waitForFinished(2000);
    EXPECT_EQ(first.endWithSigterm(), 0) << first.output();
}

TEST_F(ReminderRunTest, TwoStartsMomentsApartShowOneWindow)
{
    // A double click on a launcher: the second start comes while the first
    // holds the lock but does not answer yet.
    writeBytes(folder.dataFile(), dueRegister());
    const std::vector<std::string> x11 = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + desktop.display().toStdString()};
    // Five attempts, because the 50 ms gap does not decide which start takes the lock first.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        ProgramRun first(folder, {}, x11);
        QThread::msleep(50);
        ProgramRun second(folder, {}, x11);
        // Whichever took the lock stays; the other hands over and ends.
        ASSERT_TRUE(NotificationDesk::waitFor([&] { return first.ended() || second.ended(); }, 20000))
            << "one of the two shows a box instead of ending: " << first.output();
        // Which start ends is not fixed; the other one is the copy that must keep a window.
        ProgramRun& ended = first.ended() ? first : second;
        ProgramRun& staying = first.ended() ? second : first;
        EXPECT_EQ(ended.exitCode(), 0) << ended.output();
        ASSERT_TRUE(staying.waitUntilIdle()) << staying.output();
        EXPECT_FALSE(staying.ended());
        // Exactly one visible window: the start that ended showed none.
        EXPECT_EQ(desktop.visibleWindowsOf(staying.pid()), 1);
        EXPECT_EQ(staying.endWithSigterm(), 0) << staying.output();
    }
}

TEST_F(ReminderRunTest, ARegisterHeldFromAnotherMachineStillGivesTheBox)
{
    writeBytes(folder.dataFile(), dueRegister());
    // The lock as a copy on another machine holds it: the folder and the
    // lock file locked, the file naming the other user and machine.
    const int dirFd = ::open(folder.dir.c_str(), O_RDONLY | O_DIRECTORY);
    const int lockFd = ::open((folder.dir + "Scaddata.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_EQ(::flock(dirFd, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
    // The lock contents in three lines: a process number, a user name and a machine name.
    const std::string owner = "4321\nanna\nufficio-2\n";
    ASSERT_EQ(::write(lockFd, owner.data(), owner.size()), static_cast<ssize_t>(owner.size()));

    ProgramRun second(folder, {}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + desktop.display().toStdString()});
    ASSERT_TRUE(second.waitUntilIdle()) << second.output();
    // With the lock held and no local copy to answer, the run does not end but shows one window.
    EXPECT_FALSE(second.ended()) << "the box is up";
    EXPECT_EQ(desktop.visibleWindowsOf(second.pid()), 1);
    second.endWithSigterm();
    // The lock file stays exactly as its holder wrote it; the locks are released only when the
    // descriptors are closed.
    EXPECT_EQ(readBytes(folder.dir + "Scaddata.lock"), owner);
    ::close(lockFd);
    ::close(dirFd);
}

} // namespace
