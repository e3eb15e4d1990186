// The real program on a register held by a real PostgreSQL server: two
// copies on one register follow each other's changes, ride out a server
// stopped and started again, keep a dated copy at the end of each run, and
// a start that cannot use the server ends with its box and writes nothing.
#include <QMultiMap>
#include <QProcess>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "../data/server/pg_test_environment.h"
#include "fault_program_run.h"
#include "virtual_desktop.h"

namespace {

using namespace fault;

pgtest::Server*& server = pgtest::sharedServer;
const std::string& serverWhy = pgtest::sharedServerWhy;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new pgtest::SharedServerEnvironment);

// A desktop: a program folder with its Scaddata.pg, run as an ordinary user.
struct Desktop {
    explicit Desktop(const std::string& conninfo)
    {
        folder.install();
        std::ofstream(folder.dir + "Scaddata.pg") << "# the office's register\n" << conninfo << "\n";
        giveToNobody(folder.root());
    }
    std::unique_ptr<ProgramRun> start() { return std::make_unique<ProgramRun>(folder, unprivileged()); }
    std::string lastBackup() const
    {
        const auto backups = folder.backupFiles();
        return backups.empty() ? std::string() : readBytes(folder.recoveryFolder() + backups.back());
    }
    ProgramFolder folder;
};

class SharedRegisterProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server) GTEST_SKIP() << "no PostgreSQL server here: " << serverWhy;
        if (unprivileged().empty()) GTEST_SKIP() << "no ordinary user to run the program as";
        db = server->newDatabase();
    }
    std::string db;
};

// Why the copies cannot be driven through the accessibility bus here ("" when they can).
std::string whyNoDriver()
{
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {"-c", "import pyatspi"});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) return "Python without pyatspi";
    if (findTool("dbus-run-session").isEmpty() || !QFile::exists("/usr/libexec/at-spi-bus-launcher"))
        return "no session bus or accessibility bus";
    return {};
}

// Runs the driver `script` (beside this file) on `desktops`' copies in a
// session bus of its own, and gives the "key<TAB>value" lines it printed.
QMultiMap<QString, QString> runDriver(const VirtualDesktop& desktop, const char* script,
                                      std::initializer_list<const Desktop*> desktops, int ms, QByteArray& read,
                                      QByteArray& errors)
{
    // The driver runs the copies as this test's user: Scaddata.pg is theirs,
    // as a file of another user would be refused.
    for (const Desktop* d : desktops)
        if (::chown((d->folder.dir + "Scaddata.pg").c_str(), ::geteuid(), ::getegid()) != 0) return {};
    QProcess driver;
    QProcessEnvironment env = desktop.environment();
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("AT_SPI_BUS_ADDRESS");
    driver.setProcessEnvironment(env);
    QStringList args = {"--", QStringLiteral("/usr/bin/python3"), QStringLiteral(SCAD_TEST_DATA "/") + script};
    for (const Desktop* d : desktops)
        args << QString::fromStdString(d->folder.dir + "scadenzario") << QString::fromStdString(d->folder.data)
             << QString::fromStdString(d->folder.home);
    driver.start(findTool("dbus-run-session"), args);
    QMultiMap<QString, QString> seen;
    if (!driver.waitForStarted(10000)) return seen;
    if (!driver.waitForFinished(ms)) {
        driver.kill();
        driver.waitForFinished(5000);
    }
    errors = driver.readAllStandardError();
    read = driver.readAllStandardOutput();
    for (const QByteArray& line : read.split('\n')) {
        const int tab = static_cast<int>(line.indexOf('\t'));
        if (tab > 0) seen.insert(QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
    }
    return seen;
}

TEST_F(SharedRegisterProgram, twoCopiesFollowTheRegisterThroughAServerRestartAndKeepADatedCopy)
{
    Desktop a(server->conninfo(db)), b(server->conninfo(db));
    // A data file beside the first copy: the empty register asks to take
    // it in; the run is ended while the question is up, so nothing is copied.
    writeBytes(a.folder.dataFile(), canonicalRegister(2));
    {
        auto first = a.start();
        ASSERT_TRUE(first->waitUntilIdle()) << first->output();
        EXPECT_EQ(first->endWithSigterm(), 0) << first->output();
    }
    EXPECT_EQ(server->value(db, "SELECT count(*) FROM scaddata"), "0");
    EXPECT_EQ(readBytes(a.folder.dataFile()), canonicalRegister(2)) << "the data file is left as it was";
    ::unlink(a.folder.dataFile().c_str());

    auto runA = a.start();
    auto runB = b.start();
    ASSERT_TRUE(runA->waitUntilIdle()) << runA->output();
    ASSERT_TRUE(runB->waitUntilIdle()) << runB->output();

    // Another desktop posts; the server then goes down and comes back, and
    // posts again while both copies are still running.
    ASSERT_TRUE(server->sql(db, "INSERT INTO scaddata (d_scadenza, descrizione, importo_attivo, t_inserimento, numscad)"
                                " VALUES ('2026-04-01', 'Prima del riavvio', 100, ' ', '260401120000')"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(server->stop());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(server->startAgain());
    ASSERT_TRUE(server->sql(db, "INSERT INTO scaddata (d_scadenza, descrizione, importo_attivo, t_inserimento, numscad)"
                                " VALUES ('2026-04-02', 'Dopo il riavvio', 250, ' ', '260402120000')"));
    std::this_thread::sleep_for(std::chrono::seconds(4));  // a reconnection a second, then the notification

    for (auto* run : {runA.get(), runB.get()}) EXPECT_EQ(run->endWithSigterm(), 0) << run->output();
    for (const Desktop* d : {&a, &b}) {
        const std::string copy = d->lastBackup();
        EXPECT_NE(copy.find("Prima del riavvio\t"), std::string::npos) << copy;
        EXPECT_NE(copy.find("02/04/2026\tDopo il riavvio\t\t\t\t250,00\t"), std::string::npos) << copy;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(d->folder.dataFile()))) << "no data file is written";
    }

    // The command line's copy of the register, in the data file's form.
    const std::string exported = a.folder.root() + "/esportato.dat";
    giveToNobody(a.folder.root());
    std::vector<std::string> args = unprivileged();
    const std::string command = [&] {
        std::string c;
        for (const auto& x : args) c += x + " ";
        return c + "env XDG_DATA_HOME=" + a.folder.data + " " + a.folder.dir + "scadenzario --esporta " + exported;
    }();
    ASSERT_TRUE(shell(command));
    EXPECT_EQ(readBytes(exported).substr(0, kHeader.size()), kHeader);
    EXPECT_NE(readBytes(exported).find("Dopo il riavvio"), std::string::npos);
}

// Two copies on one X display, driven and read through the accessibility
// bus (pg_two_desktops_view.py): an entry made in the first copy's entry
// dialog shows in the second's grid with its sums; the same row modified in
// both, the second "Conferma" is refused with its message and the second
// grid shows the row as the first left it.
TEST_F(SharedRegisterProgram, anEntryInOneCopyReachesTheOthersGridAndTheLaterOfTwoModifiesIsRefused)
{
    if (const std::string why = whyNoDriver(); !why.empty()) GTEST_SKIP() << why;
    VirtualDesktop desktop;
    if (!desktop.start()) GTEST_SKIP() << "no virtual display (Xvfb, openbox, xdotool, xprop)";

    Desktop a(server->conninfo(db)), b(server->conninfo(db));
    QByteArray read, errors;
    const QMultiMap<QString, QString> seen =
        runDriver(desktop, "pg_two_desktops_view.py", {&a, &b}, 240000, read, errors);
    enum Check { Is, Holds };
    const struct {
        const char* key;
        const char* value;
        Check check;
    } cases[] = {
        {"before.b.rows", "0", Is},
        // The entry, in the other copy's grid and sums within a second.
        {"seen_within_s", "1", Is},
        {"b.rows", "1", Is},
        {"b.cell.0.0", "15/07/2030", Is},
        {"b.cell.0.1", "LUCE UFFICIO", Is},
        {"b.cell.0.5", "250,00", Is},
        {"b.sum.ATTIVO", "250,00", Is},
        {"b.sum.SALDO", "250,00", Is},
        // The second copy's dialog kept what its user typed; its "Conferma" is refused.
        {"b.dialog_attivo", "300", Is},
        {"b.refusal", "La modifica di", Holds},
        {"b.refusal", "non è stata registrata: nel frattempo un'altra postazione l'ha modificata.", Holds},
        {"b.refusal", "La scadenza è mostrata com'è ora nel registro.", Holds},
        // Both grids show the row as the first copy left it.
        {"b.after.rows", "1", Is},
        {"b.after.cell.0.5", "400,00", Is},
        {"b.after.sum.ATTIVO", "400,00", Is},
        {"a.after.cell.0.5", "400,00", Is},
        {"a.after.sum.ATTIVO", "400,00", Is},
        {"exit.a", "0", Is},
        {"exit.b", "0", Is},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        const QString found = seen.value(QString::fromLatin1(c.key), QStringLiteral("<not read>"));
        if (c.check == Is)
            EXPECT_EQ(found.toStdString(), c.value);
        else
            EXPECT_TRUE(found.contains(QString::fromUtf8(c.value))) << found.toStdString();
    }
    EXPECT_EQ(server->value(db, "SELECT string_agg(importo_attivo::text, ',') FROM scaddata"), "400");
    EXPECT_TRUE(seen.values("missing").isEmpty()) << seen.values("missing").join(" / ").toStdString();
    if (HasFailure()) ADD_FAILURE() << "what was read:\n" << read.toStdString() << "what the programs said:\n" << errors.toStdString();
}

// A row another client wrote in characters Windows-1252 lacks, in one copy
// driven through the accessibility bus (pg_whole_characters_view.py): the
// grid and the entry dialog show it whole, a modify of the amount alone
// leaves the server's text as it was; the command line's copy writes it in
// Windows-1252 and says how many characters it had to replace.
TEST_F(SharedRegisterProgram, anotherClientsCharactersStayWholeThroughAModifyAndTheCopySaysWhatItReplaced)
{
    if (const std::string why = whyNoDriver(); !why.empty()) GTEST_SKIP() << why;
    VirtualDesktop desktop;
    if (!desktop.start()) GTEST_SKIP() << "no virtual display (Xvfb, openbox, xdotool, xprop)";

    const std::string whole = "Ωmega 😀 中文";
    Desktop d(server->conninfo(db));
    {
        auto first = d.start();  // makes the register's tables
        ASSERT_TRUE(first->waitUntilIdle()) << first->output();
        EXPECT_EQ(first->endWithSigterm(), 0) << first->output();
    }
    ASSERT_TRUE(server->sql(db, "INSERT INTO scaddata (d_scadenza, descrizione, importo_attivo, t_inserimento, numscad)"
                                " VALUES ('2030-07-15', '" + whole + "', 10, ' ', '300715120000')"));

    QByteArray read, errors;
    const QMultiMap<QString, QString> seen =
        runDriver(desktop, "pg_whole_characters_view.py", {&d}, 180000, read, errors);
    const struct {
        const char* key;
        std::string value;
    } cases[] = {
        {"before.rows", "1"},
        {"before.cell.0.1", whole},
        {"dialog.descrizione", "ΩMEGA 😀 中文"},  // the field shows capitals, as it does every text
        {"after.cell.0.1", whole},
        {"after.cell.0.5", "42,00"},
        {"exit", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(seen.value(QString::fromLatin1(c.key), QStringLiteral("<not read>")).toStdString(), c.value) << c.key;
    EXPECT_EQ(server->value(db, "SELECT descrizione || '|' || importo_attivo FROM scaddata"), whole + "|42");
    if (HasFailure())
        ADD_FAILURE() << "what was read:\n" << read.toStdString() << "what the program said:\n" << errors.toStdString();

    // The command line's copy: Windows-1252, each character it lacks as "?", and a word of how many.
    const std::string exported = d.folder.root() + "/esportato.dat";
    giveToNobody(d.folder.root());
    std::vector<std::string> command = unprivileged();
    command.insert(command.end(),
                   {"env", "XDG_DATA_HOME=" + d.folder.data, d.folder.dir + "scadenzario", "--esporta", exported});
    QProcess copy;
    QStringList args;
    for (std::size_t i = 1; i < command.size(); ++i) args << QString::fromStdString(command[i]);
    copy.start(QString::fromStdString(command[0]), args);
    ASSERT_TRUE(copy.waitForFinished(60000));
    EXPECT_EQ(copy.exitCode(), 0) << copy.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(copy.readAllStandardOutput()).contains(QStringLiteral("4 caratteri")));
    EXPECT_NE(readBytes(exported).find("15/07/2030\t?mega ? ??\t"), std::string::npos) << readBytes(exported);
    EXPECT_EQ(server->value(db, "SELECT descrizione FROM scaddata"), whole) << "the copy only reads";
}

struct RefusedStart {
    const char* name;
    void (*prepare)(const std::string& db);
    std::string (*conninfo)(const std::string& db);
};

const RefusedStart kStarts[] = {
    {"server_unreachable", [](const std::string&) {},
     [](const std::string& db) { return "host=/nonexistent/socket dbname=" + db; }},
    {"wrong_password", [](const std::string&) {},
     [](const std::string& db) { return server->conninfo(db, "scadpw"); }},
    {"tables_of_another_version",
     [](const std::string& db) {
         server->sql(db, "SET ROLE scad; CREATE TABLE scad_schema_version (version integer);"
                         " INSERT INTO scad_schema_version VALUES (9)");
     },
     [](const std::string& db) { return server->conninfo(db); }},
};

class RefusedProgramStart : public SharedRegisterProgram, public ::testing::WithParamInterface<RefusedStart> {};

TEST_P(RefusedProgramStart, endsWithItsBoxAndWritesNothing)
{
    GetParam().prepare(db);
    Desktop d(GetParam().conninfo(db));
    writeBytes(d.folder.dataFile(), canonicalRegister(2));
    // The password the way users give it: in ~/.pgpass, here a wrong one.
    writeBytes(d.folder.home + "/.pgpass", "*:*:*:scadpw:sbagliata\n");
    ::chmod((d.folder.home + "/.pgpass").c_str(), 0600);
    giveToNobody(d.folder.root());
    auto run = d.start();
    ASSERT_TRUE(run->waitUntilIdle()) << "the box is up: " << run->output();
    EXPECT_EQ(run->endWithSigterm(), 1) << run->output();
    EXPECT_EQ(readBytes(d.folder.dataFile()), canonicalRegister(2));
    EXPECT_TRUE(d.folder.recoveryFiles().empty());
    EXPECT_TRUE(d.folder.backupFiles().empty());
    EXPECT_EQ(d.folder.programFiles(), QStringList({"Scaddata.dat", "Scaddata.pg"}));
}

INSTANTIATE_TEST_SUITE_P(Starts, RefusedProgramStart, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

// Scaddata.pg as a colleague may leave it in a shared folder: rewritable by
// anyone, a link of theirs, a FIFO. The start refuses it with its box and
// ends without connecting (no tables made on the server) or writing.
struct PlantedSettings {
    const char* name;
    const char* plant;  // a shell command run in the program folder, as root
};

const PlantedSettings kPlanted[] = {
    {"world_writable", "chmod 0666 Scaddata.pg"},
    {"another_users_link", "mv Scaddata.pg Scaddata-nascosto.pg && ln -s Scaddata-nascosto.pg Scaddata.pg"
                           " && chown -h 64102:64102 Scaddata.pg"},
    {"fifo", "rm Scaddata.pg && mkfifo -m 0644 Scaddata.pg && chown nobody Scaddata.pg"},
};

class PlantedSettingsStart : public SharedRegisterProgram, public ::testing::WithParamInterface<PlantedSettings> {};

TEST_P(PlantedSettingsStart, isRefusedWithItsBoxAndNothingConnects)
{
    if (!isRoot()) GTEST_SKIP() << "only root can plant another user's files";
    Desktop d(server->conninfo(db));
    writeBytes(d.folder.dataFile(), canonicalRegister(2));
    giveToNobody(d.folder.root());
    ASSERT_TRUE(shell("cd '" + d.folder.dir + "' && " + GetParam().plant));
    auto run = d.start();
    ASSERT_TRUE(run->waitUntilIdle()) << "the box is up, nothing blocks: " << run->output();
    EXPECT_EQ(run->endWithSigterm(), 1) << run->output();
    EXPECT_EQ(server->value(db, "SELECT to_regclass('scaddata') IS NULL"), "t") << "nothing connected";
    EXPECT_EQ(readBytes(d.folder.dataFile()), canonicalRegister(2));
    EXPECT_TRUE(d.folder.recoveryFiles().empty());
    EXPECT_TRUE(d.folder.backupFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedSettingsStart, ::testing::ValuesIn(kPlanted),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
