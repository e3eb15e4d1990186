// The import through a second start ("Apri con" in the file manager) and
// without a window, as users run it: `scadenzario --importa
// ... --senza-finestra` on a data file (the register's lock, the file
// written as the end of a run writes it) and on a register held by a real
// PostgreSQL server (every invoice's entries in one transaction), as an
// ordinary user, under the Italian settings.
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>

#include "../data/server/pg_test_environment.h"
#include "fault_program_run.h"
#include "virtual_desktop.h"

namespace {

using namespace fault;

const std::string kInvoices = SCAD_TEST_DATA "/invoices/";
const std::string kIssued = kInvoices + "IT01234567890_00012.xml";   // two instalments to collect
const std::string kReceived = kInvoices + "IT11122233344_A7.xml";    // one to pay
const std::string kBroken = kInvoices + "troncata.xml";

pgtest::Server*& server = pgtest::sharedServer;
const std::string& serverWhy = pgtest::sharedServerWhy;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new pgtest::SharedServerEnvironment);

struct Outcome {
    int status = -1;
    std::string output;
    bool has(const std::string& text) const { return output.find(text) != std::string::npos; }
    int count(const std::string& text) const
    {
        int n = 0;
        for (std::size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
        return n;
    }
};

class ImportRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (unprivileged().empty()) GTEST_SKIP() << "no ordinary user to run the program as";
        folder.install();
    }
    Outcome run(std::vector<std::string> arguments)
    {
        giveToNobody(folder.root());
        ProgramRun r(folder, unprivileged(), {}, arguments);
        Outcome o;
        o.status = r.waitForEnd(120);
        o.output = r.output();
        ::truncate((folder.root() + "/program-output.txt").c_str(), 0);
        return o;
    }
    static std::vector<std::string> importing(std::vector<std::string> paths, std::vector<std::string> more = {})
    {
        std::vector<std::string> a = {"--importa"};
        a.insert(a.end(), paths.begin(), paths.end());
        a.insert(a.end(), more.begin(), more.end());
        a.push_back("--senza-finestra");
        return a;
    }
    ProgramFolder folder;
};

TEST_F(ImportRun, entersTheInvoicesOnceOnTheirSidesAndRemembersTheCompany)
{
    const Outcome first = run(importing({kIssued, kReceived}, {"--partita-iva", "IT01234567890"}));
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(first.count("inserita: "), 2) << first.output;
    EXPECT_TRUE(first.has("scadenze inserite: 3 (attivo 1.220,00, passivo 244,00)")) << first.output;
    const std::string data = readBytes(folder.dataFile());
    EXPECT_NE(data.find("15/02/2026\tBianchi Caff\xE8"), std::string::npos) << data;
    EXPECT_NE(data.find("\t15/01/2026\t12/2026\t1220,00\t610,00\t0,00\t"), std::string::npos) << data;
    EXPECT_NE(data.find("\t20/01/2026\tA-7\t244,00\t0,00\t244,00\t"), std::string::npos) << data;
    struct stat st{};
    ASSERT_EQ(::stat((folder.dir + "Scaddata.azienda").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The same files again, in a folder, the company remembered: nothing new,
    // the file and its backups left alone.
    const auto backups = folder.backupFiles();
    const Outcome again = run(importing({kInvoices}));
    EXPECT_EQ(again.status, 1) << "the broken file in the folder is refused\n" << again.output;
    EXPECT_EQ(again.count("già presente: "), 2) << again.output;
    EXPECT_TRUE(again.has("rifiutato: ")) << again.output;
    EXPECT_TRUE(again.has("scadenze inserite: 0")) << again.output;
    EXPECT_EQ(readBytes(folder.dataFile()), data);
    EXPECT_EQ(folder.backupFiles(), backups);
}

TEST_F(ImportRun, writesTheFileAsARunDoesAndStaysOutWhileACopyHasTheRegister)
{
    writeBytes(folder.dataFile(), canonicalRegister(3));
    {
        // A copy of the program has the register open.
        giveToNobody(folder.root());
        ProgramRun open(folder, unprivileged());
        ASSERT_TRUE(open.waitUntilIdle()) << open.output();
        const Outcome refused = run(importing({kIssued}, {"--partita-iva", "IT01234567890"}));
        EXPECT_EQ(refused.status, 1) << refused.output;
        EXPECT_TRUE(refused.has("aperto da ")) << refused.output;
        EXPECT_EQ(readBytes(folder.dataFile()), canonicalRegister(3));
        EXPECT_EQ(open.endWithSigterm(), 0) << open.output();
    }
    const Outcome done = run(importing({kIssued}, {"--partita-iva", "IT01234567890"}));
    ASSERT_EQ(done.status, 0) << done.output;
    const std::string data = readBytes(folder.dataFile());
    EXPECT_EQ(data.substr(0, kHeader.size()), kHeader);
    EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 1 + 3 + 2) << data;
    const auto backups = folder.backupFiles();
    ASSERT_EQ(backups.size(), 1u) << "the register before the import is kept among the backups";
    EXPECT_EQ(readBytes(folder.recoveryFolder() + backups[0]), canonicalRegister(3));
}

TEST_F(ImportRun, refusesWhatItCannotDoWithTheRightStatus)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"--importa", "--senza-finestra"}, 2, "--importa vuole"},
        {{"--importa", kIssued, "--partita-iva", "12-34", "--senza-finestra"}, 2, "--partita-iva vuole"},
        {{"--senza-finestra"}, 2, "vale solo con --importa"},
        // No company known and none given: the parties of the files, to choose from.
        {importing({kIssued}), 2, "IT09876543210  Bianchi Caff"},
        {importing({kBroken}, {"--partita-iva", "IT01234567890"}), 1, "rifiutato: "},
    };
    for (const Case& c : cases) {
        const Outcome o = run(c.arguments);
        EXPECT_EQ(o.status, c.status) << o.output;
        EXPECT_TRUE(o.has(c.says)) << c.says << " in:\n" << o.output;
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder.dataFile()))) << "no register was written";
}

// "Apri con" while the program is open: the second start hands the files
// over and ends; the open copy shows the import window, whose "Conferma"
// (Return) enters them, and the run ends as usual with the entries written.
TEST_F(ImportRun, aSecondStartHandsTheFilesToTheOpenCopyWhichShowsThemForConferma)
{
    VirtualDesktop desktop;
    if (!desktop.start()) GTEST_SKIP() << "no virtual display (Xvfb, openbox, xdotool, xprop)";
    writeBytes(folder.dir + "Scaddata.azienda", "IT01234567890\n");
    ::chmod((folder.dir + "Scaddata.azienda").c_str(), 0600);
    const std::vector<std::string> env = {"DISPLAY=" + desktop.display().toStdString(), "QT_QPA_PLATFORM=xcb"};
    // Starts the program, hands it the invoice from a second start and
    // waits for the import window; its X id, empty when none came.
    auto openWithImport = [&](std::unique_ptr<ProgramRun>& open) {
        open = std::make_unique<ProgramRun>(folder, std::vector<std::string>{}, env);
        if (!open->waitUntilIdle()) return QByteArray();
        ProgramRun second(folder, {}, env, {"--importa", kReceived});
        EXPECT_EQ(second.waitForEnd(), 0) << second.output();
        return desktop.xdotool({"search", "--sync", "--onlyvisible", "--name", "^IMPORTAZIONE FATTURE ELETTRONICHE$"})
            .split('\n')
            .value(0);
    };
    std::unique_ptr<ProgramRun> open;
    // The desktop's session ends while the window is up: nothing entered,
    // the run ends in order.
    ASSERT_FALSE(openWithImport(open).isEmpty()) << "the open copy shows the import window\n" << open->output();
    EXPECT_EQ(open->endWithSigterm(), 0) << open->output();
    EXPECT_EQ(readBytes(folder.dataFile()).find("A-7"), std::string::npos);

    const QByteArray id = openWithImport(open);
    ASSERT_FALSE(id.isEmpty()) << open->output();
    desktop.xdotool({"windowactivate", "--sync", QString::fromLatin1(id)});
    desktop.xdotool({"key", "--delay", "50", "Return"});
    for (int i = 0; i < 100 && !desktop.xdotool({"search", "--onlyvisible", "--name", "^IMPORTAZIONE"}).isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(open->endWithSigterm(), 0) << open->output();
    EXPECT_NE(readBytes(folder.dataFile()).find("\t20/01/2026\tA-7\t244,00\t0,00\t244,00\t"), std::string::npos)
        << readBytes(folder.dataFile());
}

class SharedImportRun : public ImportRun {
protected:
    void SetUp() override
    {
        ImportRun::SetUp();
        if (IsSkipped()) return;
        if (!server) GTEST_SKIP() << "no PostgreSQL server here: " << serverWhy;
        db = server->newDatabase();
        std::ofstream(folder.dir + "Scaddata.pg") << server->conninfo(db) << "\n";
    }
    std::string db;
};

TEST_F(SharedImportRun, everyInvoiceGoesInWholeOrNotAtAllAndOnceForTheOffice)
{
    const Outcome first = run(importing({kReceived}, {"--partita-iva", "IT01234567890"}));
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(server->value(db, "SELECT count(*) FROM scaddata"), "1");
    EXPECT_EQ(server->value(db, "SELECT value FROM scad_settings"), "IT01234567890") << "remembered for the office";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder.dir + "Scaddata.azienda")));

    // The server refuses the second instalment: the first goes back with it.
    ASSERT_TRUE(server->sql(db, "ALTER TABLE scaddata ADD CONSTRAINT prova CHECK (d_scadenza <> DATE '2026-03-15')"));
    const Outcome refused = run(importing({kIssued, kReceived}));
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_TRUE(refused.has("non inserita: " + kIssued)) << refused.output;
    EXPECT_TRUE(refused.has("già presente: " + kReceived)) << refused.output;
    EXPECT_EQ(server->value(db, "SELECT count(*) FROM scaddata"), "1");

    ASSERT_TRUE(server->sql(db, "ALTER TABLE scaddata DROP CONSTRAINT prova"));
    const Outcome done = run(importing({kIssued, kReceived}));
    EXPECT_EQ(done.status, 0) << done.output;
    EXPECT_EQ(server->value(db, "SELECT count(*) FROM scaddata"), "3");
    EXPECT_EQ(server->value(db, "SELECT sum(importo_attivo) FROM scaddata"), "1220");
    EXPECT_EQ(server->value(db, "SELECT descrizione FROM scaddata WHERE n_documento = '12/2026' LIMIT 1")
                  .rfind("Bianchi Caffè", 0), 0u);
}

} // namespace
