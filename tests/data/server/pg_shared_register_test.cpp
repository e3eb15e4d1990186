// The register on a real PostgreSQL server, two desktops' worth of it in one
// process: the tables made on first use, the register read back exactly,
// changes of one desktop brought into the other's table, conflicts refused,
// the journal that keeps changes while the server is away or the run is
// killed, and the starts that must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include <sys/stat.h>

#include "data/server/pg_connection.h"
#include "data/server/pg_journal.h"
#include "data/server/pg_shared_register.h"
#include "data/scad_fields.h"
#include "file_bytes.h"
#include "platform/files/crc32c.h"
#include "pg_test_environment.h"
#include "shared_folder_users.h"
#include "platform/dataset/mem_table.h"
#include "platform/dataset/original_texts.h"

namespace {

using platform::MemTable;
using platform::RowId;

pgtest::Server*& server = pgtest::sharedServer;

// A scratch folder for the recovery folder and files, removed afterwards.
struct ScratchFolder {
    ScratchFolder()
    {
        char name[] = "/tmp/scadpgtest-XXXXXX";
        path = ::mkdtemp(name) ? name : "/tmp";
    }
    ~ScratchFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string filePath(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new pgtest::SharedServerEnvironment);

// One desktop: its schedule table and the shared register behind it.
struct Desktop {
    explicit Desktop(const std::string& conninfo, const std::string& programDir = "/scad/program/")
        : table(scad::scheduleFields())
    {
        scad::setUpScheduleTable(table, scad::NewRows::WithInsertDefaults);
        table.open();
        shared = std::make_unique<pg::SharedRegister>(table, conninfo, programDir);
    }
    RowId rowWith(const std::string& description) const
    {
        for (std::size_t p = 0; p < table.recordCount(); ++p)
            if (table.textValue(table.rowAt(p), scad::kDescrizione) == description) return table.rowAt(p);
        return platform::kNoRow;
    }
    void insert(const std::string& description, double attivo, int day = 10)
    {
        table.append();
        table.setPendingDate(scad::kDScadenza, platform::makeDate(2026, 3, day));
        table.setPendingText(scad::kDescrizione, description);
        table.setPendingAmount(scad::kImportoAttivo, attivo);
        table.post();
    }
    void modify(const std::string& description, double attivo)
    {
        table.moveToRow(rowWith(description));
        table.edit();
        table.setPendingAmount(scad::kImportoAttivo, attivo);
        table.post();
    }
    void remove(const std::string& description)
    {
        table.moveToRow(rowWith(description));
        table.deleteCurrent();
    }
    // Waits for the other desktops' changes and brings them in.
    // Commits made back to back may be told in separate reads: done after
    // 100 ms without news.
    bool catchUp(int ms = 3000)
    {
        bool any = false;
        for (int i = 0, quiet = 0; i < ms / 10; ++i) {
            shared->readNotices();
            if (shared->hasRemoteChanges()) {
                if (shared->applyRemoteChanges()) return false;
                any = true;
                quiet = 0;
            } else if (any && ++quiet >= 10) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return any;
    }
    double attivo(const std::string& description) const
    {
        const RowId row = rowWith(description);
        return row == platform::kNoRow ? -1 : table.amountValue(row, scad::kImportoAttivo);
    }

    MemTable table;
    std::unique_ptr<pg::SharedRegister> shared;
};

class SharedRegister : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server) GTEST_SKIP() << "no PostgreSQL server here: " << pgtest::sharedServerWhy;
        ::setenv("XDG_DATA_HOME", home.path.c_str(), 1);
        db = server->newDatabase();
    }
    std::string conninfo() const { return server->conninfo(db); }
    std::string journalPath() const { return pg::Journal("/scad/program/").path(); }
    std::string count() { return server->value(db, "SELECT count(*) FROM scaddata"); }

    ScratchFolder home;
    std::string db;
};

TEST_F(SharedRegister, makesItsTablesOnFirstUseAndReadsTheRegisterBackExactly)
{
    Desktop a(conninfo());
    ASSERT_TRUE(a.shared->open()) << a.shared->error();
    EXPECT_TRUE(a.shared->emptyAtStart());
    EXPECT_EQ(server->value(db, "SELECT version FROM scad_schema_version"), "1");

    // Texts as the table holds them (Windows-1252), amounts that have no
    // short decimal form, fields without a value.
    const std::string accented = "Affitto \xE0\xE8\xEC\xF2\xF9 \x80 \\ 'x'";
    a.insert(accented, 0.1 + 0.2);
    a.insert("Seconda", -1234567.891, 3);
    a.table.append();
    a.table.setPendingNull(scad::kDScadenza);
    a.table.setPendingText(scad::kDescrizione, "Senza data");
    a.table.setPendingDate(scad::kDataDocumento, platform::makeDate(1987, 5, 4));  // before the server's epoch
    a.table.post();
    EXPECT_EQ(count(), "3");
    EXPECT_EQ(server->value(db, "SELECT descrizione FROM scaddata WHERE importo_attivo > 0"),
              "Affitto àèìòù € \\ 'x'");

    Desktop b(conninfo());
    ASSERT_TRUE(b.shared->open()) << b.shared->error();
    ASSERT_EQ(b.table.recordCount(), 3u);
    for (std::size_t p = 0; p < 3; ++p)
        EXPECT_EQ(pg::valuesOfRow(b.table, b.table.rowAt(p)), pg::valuesOfRow(a.table, a.table.rowAt(p))) << p;
    EXPECT_EQ(b.table.textValue(b.table.rowAt(0), scad::kDescrizione), "Senza data") << "no due date sorts first";
    EXPECT_FALSE(std::ifstream(journalPath())) << "nothing left unsent";
}

// Rows written by another client (psql here) in characters Windows-1252
// lacks: the register still reads, at the start and as another desktop's
// change, each such character held as "?" in the table and whole beside it,
// for what shows the row; a modify of another field leaves the text on the
// server as it was, and only a text the user retyped replaces it.
TEST_F(SharedRegister, readsRowsOfOtherClientsWithCharactersWindows1252Lacks)
{
    Desktop a(conninfo());
    ASSERT_TRUE(a.shared->open()) << a.shared->error();
    auto psql = [&](const std::string& description, const std::string& numero) {
        const std::string sql = "INSERT INTO scaddata (descrizione, n_documento, importo_attivo) VALUES ('"
                                + description + "', '" + numero + "', 1)";
        return std::system((pgtest::kBin + "psql -X -q -h " + server->socketDir + " -U postgres -d " + db
                            + " -v ON_ERROR_STOP=1 -c \"" + sql + "\" >/dev/null 2>&1")
                               .c_str())
               == 0;
    };
    const struct {
        std::string written;  // UTF-8, as psql sends it
        std::string held;     // Windows-1252, as the table holds it
    } cases[] = {
        {"Fattura € 10", "Fattura \x80 10"},
        {"Łódź, ulica Żółta", "?\xF3" "d?, ulica ?\xF3?ta"},
        {"Cena 🍝 pagata", "Cena ? pagata"},
        {"Caffè ł€🍝", "Caff\xE8 ?\x80?"},
    };
    for (const auto& c : cases) ASSERT_TRUE(psql(c.written, "Nº 1 ł")) << c.written;
    ASSERT_TRUE(a.catchUp());
    for (const auto& c : cases) {
        const RowId row = a.rowWith(c.held);
        ASSERT_NE(row, platform::kNoRow) << "brought in: " << c.written;
        EXPECT_EQ(platform::displayTextUtf8(a.table, row, scad::kDescrizione, platform::currentRegional()), c.written);
    }

    Desktop b(conninfo());
    ASSERT_TRUE(b.shared->open()) << b.shared->error();
    ASSERT_EQ(b.table.recordCount(), std::size(cases));
    for (const auto& c : cases) {
        const RowId row = b.rowWith(c.held);
        ASSERT_NE(row, platform::kNoRow) << "read at the start: " << c.written;
        EXPECT_EQ(b.table.textValue(row, scad::kNDocumento), "N\xBA 1 ?");
        EXPECT_EQ(platform::displayTextUtf8(b.table, row, scad::kDescrizione, platform::currentRegional()), c.written);
        EXPECT_EQ(platform::displayTextUtf8(b.table, row, scad::kNDocumento, platform::currentRegional()), "Nº 1 ł");
        EXPECT_EQ(platform::originalText(b.table, row, scad::kImportoAttivo), nullptr);
    }

    // A modify of the amount names the amount alone: the texts stay whole.
    b.modify("Cena ? pagata", 2);
    EXPECT_EQ(server->value(db, "SELECT descrizione || '|' || n_documento FROM scaddata WHERE importo_attivo = 2"),
              "Cena 🍝 pagata|Nº 1 ł");
    ASSERT_TRUE(a.catchUp());
    EXPECT_EQ(a.attivo("Cena ? pagata"), 2);
    EXPECT_EQ(platform::displayTextUtf8(a.table, a.rowWith("Cena ? pagata"), scad::kDescrizione,
                                        platform::currentRegional()),
              "Cena 🍝 pagata");

    // A text the user typed replaces the server's, whole as Windows-1252 holds it.
    b.table.moveToRow(b.rowWith("Fattura \x80 10"));
    b.table.edit();
    b.table.setPendingText(scad::kNDocumento, "N\xBA 2");
    b.table.post();
    const RowId retyped = b.rowWith("Fattura \x80 10");
    EXPECT_EQ(server->value(db, "SELECT descrizione || '|' || n_documento FROM scaddata WHERE n_documento LIKE 'Nº 2'"),
              "Fattura € 10|Nº 2");
    EXPECT_EQ(platform::originalText(b.table, retyped, scad::kNDocumento), nullptr);
    EXPECT_EQ(platform::displayTextUtf8(b.table, retyped, scad::kNDocumento, platform::currentRegional()), "Nº 2");
    ASSERT_TRUE(a.catchUp());
    EXPECT_EQ(platform::displayTextUtf8(a.table, a.rowWith("Fattura \x80 10"), scad::kNDocumento,
                                        platform::currentRegional()),
              "Nº 2");

    // A post that changed nothing sends nothing.
    const std::string version = server->value(db, "SELECT row_version FROM scaddata WHERE importo_attivo = 2");
    b.modify("Cena ? pagata", 2);
    EXPECT_EQ(server->value(db, "SELECT row_version FROM scaddata WHERE importo_attivo = 2"), version);

    // The journal keeps which fields an update names, for one sent after a restart.
    pg::Journal journal("/scad/other/program/");
    pg::Change amountOnly;
    amountOnly.op = pg::newOperationKey();
    amountOnly.kind = pg::ChangeKind::Update;
    amountOnly.id = 7;
    amountOnly.fields = 1u << scad::kImportoAttivo;
    ASSERT_TRUE(journal.append(amountOnly));
    ASSERT_EQ(journal.pending().size(), 1u);
    EXPECT_EQ(journal.pending()[0].fields, amountOnly.fields);
    journal.markDone(amountOnly.op);
}

TEST_F(SharedRegister, bringsAnotherDesktopsChangesInButNeverIntoTheRowBeingEdited)
{
    Desktop a(conninfo()), b(conninfo());
    ASSERT_TRUE(a.shared->open());
    ASSERT_TRUE(b.shared->open());
    a.insert("Luce", 10);
    a.insert("Gas", 20);
    ASSERT_TRUE(b.catchUp());
    EXPECT_EQ(b.table.recordCount(), 2u);
    EXPECT_EQ(b.attivo("Gas"), 20);

    // B is editing Gas: A's change of it waits until B has posted or cancelled.
    b.table.moveToRow(b.rowWith("Gas"));
    b.table.edit();
    b.table.setPendingText(scad::kNDocumento, "in corso");
    a.modify("Gas", 25);
    a.remove("Luce");
    for (int i = 0; i < 100 && !b.shared->hasRemoteChanges(); ++i) {
        b.shared->readNotices();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(b.shared->applyRemoteChanges()) << "held back while the row is edited";
    EXPECT_EQ(b.table.pendingText(scad::kNDocumento), "in corso");
    EXPECT_EQ(b.table.recordCount(), 2u);
    b.table.cancel();
    for (int i = 0; i < 300 && b.table.recordCount() != 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        b.shared->readNotices();
        EXPECT_FALSE(b.shared->applyRemoteChanges());
    }
    EXPECT_EQ(b.table.recordCount(), 1u);
    EXPECT_EQ(b.attivo("Gas"), 25);
}

struct Race {
    const char* name;
    bool aDeletes;  // the first desktop deletes the row (else modifies it)
    bool bDeletes;  // the second, unaware, deletes it (else modifies it)
    const char* refused;  // what the second desktop's message says happened
};

const Race kRaces[] = {
    {"modify_against_modify", false, false, "l'ha modificata"},
    {"delete_against_modify", false, true, "l'ha modificata"},
    {"modify_against_delete", true, false, "l'ha cancellata"},
};

class Conflict : public SharedRegister, public ::testing::WithParamInterface<Race> {};

TEST_P(Conflict, isRefusedWithAMessageAndTheRowShownAsItNowIs)
{
    const Race& race = GetParam();
    Desktop a(conninfo());
    ASSERT_TRUE(a.shared->open());
    a.insert("Telefono", 50);
    Desktop b(conninfo());
    ASSERT_TRUE(b.shared->open());

    if (race.aDeletes)
        a.remove("Telefono");
    else
        a.modify("Telefono", 60);
    // B acts before the notification reaches it.
    if (race.bDeletes)
        b.remove("Telefono");
    else
        b.modify("Telefono", 70);

    const std::vector<std::string> messages = b.shared->takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("un'altra postazione " + std::string(race.refused)), std::string::npos) << messages[0];
    EXPECT_EQ(server->value(db, "SELECT importo_attivo FROM scaddata"), race.aDeletes ? "" : "60") << "nothing overwritten";
    EXPECT_EQ(count(), race.aDeletes ? "0" : "1");

    ASSERT_TRUE(b.catchUp());
    EXPECT_EQ(b.attivo("Telefono"), race.aDeletes ? -1 : 60) << "B shows the row as the server has it";
    EXPECT_EQ(b.table.recordCount(), race.aDeletes ? 0u : 1u);
    EXPECT_FALSE(std::ifstream(journalPath())) << "a refused change is settled, not sent again";
}

INSTANTIATE_TEST_SUITE_P(Races, Conflict, ::testing::ValuesIn(kRaces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SharedRegister, keepsChangesInTheJournalWhileTheServerIsAwayAndSendsThemInOrder)
{
    Desktop a(conninfo());
    ASSERT_TRUE(a.shared->open());
    a.insert("Prima", 1);
    ASSERT_TRUE(server->stop());

    a.modify("Prima", 2);
    EXPECT_FALSE(a.shared->connected());
    a.insert("Fatta senza server", 3);
    a.modify("Fatta senza server", 4);  // a row the server has not seen yet
    a.insert("Da cancellare", 5);
    a.remove("Da cancellare");
    EXPECT_EQ(a.shared->unsentChanges(), 5u);
    EXPECT_EQ(pg::Journal("/scad/program/").pending().size(), 5u) << "on disk before anything is sent";

    ASSERT_TRUE(server->startAgain());
    ASSERT_TRUE(a.shared->beginReconnect());
    pg::Connection::Progress p = pg::Connection::Progress::Pending;
    for (int i = 0; i < 500 && p == pg::Connection::Progress::Pending; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        p = a.shared->pollReconnect();
    }
    ASSERT_EQ(p, pg::Connection::Progress::Ready);
    EXPECT_TRUE(a.shared->connected());
    EXPECT_EQ(a.shared->unsentChanges(), 0u);
    const std::vector<std::string> messages = a.shared->takeMessages();
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(server->value(db, "SELECT string_agg(descrizione || '=' || importo_attivo, ',' ORDER BY id) FROM scaddata"),
              "Prima=2,Fatta senza server=4");
    EXPECT_FALSE(std::ifstream(journalPath()));

    // The row made offline now has its server id: B's change of it reaches A.
    Desktop b(conninfo());
    ASSERT_TRUE(b.shared->open());
    b.modify("Fatta senza server", 6);
    ASSERT_TRUE(a.catchUp());
    EXPECT_EQ(a.attivo("Fatta senza server"), 6);
    EXPECT_EQ(a.table.recordCount(), 2u);
}

TEST_F(SharedRegister, sendsAtTheNextStartWhatARunKilledBeforeTheCommitLeftAndNothingTwice)
{
    {
        Desktop a(conninfo());
        ASSERT_TRUE(a.shared->open());
        a.insert("Gia' inviata", 1);
    }
    // A run killed after its change reached the journal, before the server
    // had it; and one killed after the commit, before it was marked done.
    pg::Journal journal("/scad/program/");
    pg::Change lost;
    lost.op = pg::newOperationKey();
    lost.kind = pg::ChangeKind::Insert;
    lost.values.fields[scad::kDScadenza] = std::to_string(platform::makeDate(2026, 5, 1));
    lost.values.fields[scad::kDescrizione] = "Confermata e mai inviata";
    lost.values.fields[scad::kImportoAttivo] = "7.5";
    lost.values.nulls = 0x3FFu & ~(1u << scad::kDScadenza | 1u << scad::kDescrizione | 1u << scad::kImportoAttivo);
    {
        pg::Connection c;
        ASSERT_TRUE(c.open(conninfo()));
        pg::Change twice = lost;
        twice.op = pg::newOperationKey();
        twice.values.fields[scad::kDescrizione] = "Inviata, non segnata";
        ASSERT_EQ(c.commit(twice, "test").outcome, pg::Outcome::Done);
        ASSERT_TRUE(journal.append(twice));
    }
    ASSERT_TRUE(journal.append(lost));
    std::ofstream(journal.path(), std::ios::app) << "E\tcut-short\tI\t0";  // the write the kill interrupted

    Desktop a(conninfo());
    ASSERT_TRUE(a.shared->open()) << a.shared->error();
    const std::vector<std::string> messages = a.shared->takeMessages();
    ASSERT_EQ(messages.size(), 1u) << "what was cut short is told, not dropped";
    EXPECT_NE(messages[0].find("conservato com'era"), std::string::npos) << messages[0];
    EXPECT_EQ(a.table.recordCount(), 3u);
    EXPECT_NE(a.rowWith("Confermata e mai inviata"), platform::kNoRow);
    EXPECT_EQ(a.attivo("Confermata e mai inviata"), 7.5);
    EXPECT_EQ(count(), "3");
    EXPECT_FALSE(std::ifstream(journal.path()));
}

// The keys of committed changes are kept for a while, then forgotten; an
// insert left in a journal for longer than they are kept is not sent blindly
// (it may be on the server already), and the user is told.
TEST_F(SharedRegister, forgetsOldKeysAndRefusesAnInsertOlderThanTheKeysKept)
{
    {
        Desktop a(conninfo());
        ASSERT_TRUE(a.shared->open());
    }
    ASSERT_TRUE(server->sql(db, "INSERT INTO scad_applied_ops (op, applied_at) VALUES"
                                " ('vecchia', now() - interval '181 days'), ('recente', now() - interval '179 days')"));
    const auto keyMadeDaysAgo = [](int days) {
        const auto made = std::chrono::system_clock::now() - std::chrono::hours(24 * days);
        char key[80];
        std::snprintf(key, sizeof key, "abc-1-%llx-0",
                      static_cast<unsigned long long>(
                          std::chrono::duration_cast<std::chrono::nanoseconds>(made.time_since_epoch()).count()));
        return std::string(key);
    };
    EXPECT_EQ(pg::operationKeyAgeDays(keyMadeDaysAgo(200)), 200);
    EXPECT_EQ(pg::operationKeyAgeDays(pg::newOperationKey()), 0);
    EXPECT_EQ(pg::operationKeyAgeDays("not-a-key"), 0);

    pg::Journal journal("/scad/program/");
    const struct {
        int daysAgo;
        const char* description;
        bool sent;
    } cases[] = {{pg::kReplayInsertsDays + 5, "Confermata troppo tempo fa", false},
                 {pg::kReplayInsertsDays - 5, "Confermata da poco", true}};
    for (const auto& c : cases) {
        pg::Change insert;
        insert.op = keyMadeDaysAgo(c.daysAgo);
        insert.kind = pg::ChangeKind::Insert;
        insert.values.fields[scad::kDescrizione] = c.description;
        insert.values.nulls = 0x3FFu & ~(1u << scad::kDescrizione);
        ASSERT_TRUE(journal.append(insert));
    }
    Desktop a(conninfo());
    ASSERT_TRUE(a.shared->open()) << a.shared->error();
    for (const auto& c : cases) EXPECT_EQ(a.rowWith(c.description) != platform::kNoRow, c.sent) << c.description;
    const auto messages = a.shared->takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Confermata troppo tempo fa"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("non viene inviata"), std::string::npos) << messages[0];
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(server->value(db, "SELECT string_agg(op, ',') FROM scad_applied_ops WHERE op IN ('vecchia', 'recente')"),
              "recente");
}

// The command line's copy only reads: a database without the register's
// tables is refused with a message, and nothing is made there.
TEST_F(SharedRegister, exportRefusesADatabaseWithoutTheTablesAndMakesNothing)
{
    const std::string program = home.path + "/program/";
    ASSERT_EQ(std::system(("mkdir -p '" + program + "'").c_str()), 0);
    std::ofstream(program + "Scaddata.pg") << conninfo() << "\n";
    const std::string target = home.filePath("copia.dat");
    const std::string error = pg::ExportSharedRegister(program, target);
    EXPECT_NE(error.find("mancano le sue tabelle"), std::string::npos) << error;
    EXPECT_EQ(server->value(db, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "0");
    EXPECT_FALSE(std::ifstream(target));

    Desktop a(conninfo());
    ASSERT_TRUE(a.shared->open());
    a.insert("Esportata", 3);
    EXPECT_EQ(pg::ExportSharedRegister(program, target), "");
    std::ifstream copy(target);
    const std::string text((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Esportata"), std::string::npos) << text;
}

TEST_F(SharedRegister, refusesTablesOfAnotherVersionAndTouchesNothing)
{
    {
        Desktop a(conninfo());
        ASSERT_TRUE(a.shared->open());
        a.insert("Resta", 1);
    }
    ASSERT_TRUE(server->sql(db, "UPDATE scad_schema_version SET version = 2"));
    Desktop a(conninfo());
    EXPECT_FALSE(a.shared->open());
    EXPECT_NE(a.shared->error().find("versione 2"), std::string::npos) << a.shared->error();
    EXPECT_EQ(a.table.recordCount(), 0u);
    EXPECT_EQ(count(), "1");
}

struct BadStart {
    const char* name;
    std::string (*conninfo)(const std::string& db, const std::string& passfile);
    const char* says;
};

const BadStart kBadStarts[] = {
    {"server_unreachable", [](const std::string& db, const std::string&) { return "host=/nonexistent/socket dbname=" + db; },
     "non è raggiungibile"},
    {"wrong_password",
     [](const std::string& db, const std::string& passfile) {
         return server->conninfo(db, "scadpw") + " passfile=" + passfile;
     },
     "password"},
};

class RefusedStart : public SharedRegister, public ::testing::WithParamInterface<BadStart> {};

TEST_P(RefusedStart, saysWhyAndWritesNothing)
{
    const std::string passfile = home.filePath("pgpass");
    std::ofstream(passfile) << "*:*:*:scadpw:sbagliata\n";
    ::chmod(passfile.c_str(), 0600);
    Desktop a(GetParam().conninfo(db, passfile));
    EXPECT_FALSE(a.shared->open());
    EXPECT_NE(a.shared->error().find(GetParam().says), std::string::npos) << a.shared->error();
    EXPECT_NE(a.shared->error().find("senza scrivere nulla"), std::string::npos) << a.shared->error();
    EXPECT_FALSE(std::ifstream(journalPath()));
    EXPECT_EQ(server->value(db, "SELECT to_regclass('scaddata') IS NULL"), "t");
}

INSTANTIATE_TEST_SUITE_P(Starts, RefusedStart, ::testing::ValuesIn(kBadStarts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SharedRegister, copiesADataFileIntoAnEmptyRegister)
{
    const std::string file = home.filePath("Scaddata.dat");
    std::ofstream(file, std::ios::binary)
        << "d_scadenza\tdescrizione\tdata_documento\tn_documento\tt_documento\timporto_attivo\timporto_passivo\tsaldo\t"
           "t_inserimento\tNumScad\r\n"
           "01/02/2026\tDal file\t01/01/2026\tF-1\t10,50\t10,50\t0,00\t\t \t260101120000\r\n"
           "03/02/2026\tAncora dal file \xE8\t01/01/2026\tF-2\t1,00\t0,00\t1,00\t\tS\t260101120001\r\n";
    Desktop a(conninfo()), b(conninfo());
    ASSERT_TRUE(a.shared->open());
    ASSERT_TRUE(b.shared->open());
    ASSERT_TRUE(a.shared->emptyAtStart());
    ASSERT_TRUE(a.shared->copyInDataFile(file)) << a.shared->error();
    EXPECT_EQ(a.table.recordCount(), 2u);
    EXPECT_EQ(count(), "2");
    ASSERT_TRUE(b.catchUp()) << "the other desktop reads everything again";
    EXPECT_EQ(b.table.recordCount(), 2u);
    EXPECT_EQ(b.attivo("Dal file"), 10.5);
    // And the copied rows are ordinary rows of the register afterwards.
    a.modify("Dal file", 11);
    EXPECT_TRUE(a.shared->takeMessages().empty());
    EXPECT_EQ(server->value(db, "SELECT importo_attivo FROM scaddata WHERE n_documento = 'F-1'"), "11");
}

// A role that may change rows but not add them: the server refuses the
// insert and says so, and the row leaves the table and its sums again.
TEST_F(SharedRegister, anInsertTheServerRefusesLeavesNothingBehind)
{
    {
        Desktop owner(conninfo());
        ASSERT_TRUE(owner.shared->open());
        owner.insert("Gia' nel registro", 10);
    }
    server->sql("postgres", "CREATE ROLE scadsenzainsert LOGIN");  // made once for all the tests
    ASSERT_TRUE(server->sql(db, "GRANT SELECT, UPDATE, DELETE ON scaddata TO scadsenzainsert;"
                                " GRANT SELECT, INSERT, UPDATE, DELETE ON scad_applied_ops TO scadsenzainsert;"
                                " GRANT SELECT ON scad_schema_version TO scadsenzainsert"));
    Desktop a(server->conninfo(db, "scadsenzainsert"));
    ASSERT_TRUE(a.shared->open()) << a.shared->error();
    a.insert("Rifiutata", 99);
    const std::vector<std::string> messages = a.shared->takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Il server ha rifiutato"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("Rifiutata"), std::string::npos) << messages[0];
    ASSERT_TRUE(a.shared->hasRemoteChanges()) << "the refused row waits to leave the table";
    a.shared->applyRemoteChanges();
    EXPECT_EQ(a.rowWith("Rifiutata"), platform::kNoRow);
    ASSERT_EQ(a.table.recordCount(), 1u);
    double sum = 0;
    for (std::size_t p = 0; p < a.table.recordCount(); ++p) sum += a.table.amountValue(a.table.rowAt(p), scad::kImportoAttivo);
    EXPECT_EQ(sum, 10);
    EXPECT_EQ(count(), "1");
    EXPECT_FALSE(std::ifstream(journalPath())) << "a refused change is settled";
    // What the role may do still goes through.
    a.modify("Gia' nel registro", 11);
    EXPECT_TRUE(a.shared->takeMessages().empty());
    EXPECT_EQ(server->value(db, "SELECT importo_attivo FROM scaddata"), "11");
}

// Scaddata.pg in a folder the office shares (mode 2775), read by Anna while
// Bruno may plant files there: whatever may have been put there by someone
// else, or may be rewritten by them, names no server; the box says why. A
// FIFO, a device, an endless file are refused at once.
TEST_F(SharedRegister, settingsFileOthersMayHaveWrittenIsRefusedWithTheReason)
{
    using namespace shared_folder;
    if (!canActAsUsers()) GTEST_SKIP() << "only root can act as two users";
    ::chmod(home.path.c_str(), 0755);
    const std::string folder = home.path + "/ufficio/";
    makeSharedFolder(folder);
    const std::string settings = folder + "Scaddata.pg";
    const std::string good = "host=/run/postgresql dbname=scadenzario";
    const struct {
        const char* name;
        uid_t planter;          // who makes the file (or link)
        std::string (*plant)(const std::string& settings, const std::string& good);
        const char* says;       // in the refusal; "" when the file is read
    } cases[] = {
        {"own_file", kAnna, [](const std::string& f, const std::string& g) { return "printf '# ufficio\\n%s\\n' '" + g + "' > " + f + " && chmod 0640 " + f; }, ""},
        {"own_file_world_writable", kAnna, [](const std::string& f, const std::string& g) { return "echo '" + g + "' > " + f + " && chmod 0666 " + f; }, "qualunque utente"},
        {"own_file_group_writable", kAnna, [](const std::string& f, const std::string& g) { return "echo '" + g + "' > " + f + " && chmod 0664 " + f; }, "altri utenti del gruppo"},
        {"file_of_another_user", kBruno, [](const std::string& f, const std::string& g) { return "echo '" + g + "' > " + f + " && chmod 0644 " + f; }, "appartiene a un altro utente"},
        {"link_of_another_user", kBruno, [](const std::string& f, const std::string&) { return "ln -s " + f + ".anna " + f; }, "collegamento creato da un altro utente"},
        {"fifo", kBruno, [](const std::string& f, const std::string&) { return "mkfifo -m 0644 " + f; }, "FIFO"},
        {"own_link_to_dev_zero", kAnna, [](const std::string& f, const std::string&) { return "ln -s /dev/zero " + f; }, "non viene letto"},
        {"endless_file", kAnna, [](const std::string& f, const std::string&) { return "head -c 200000 /dev/zero | tr '\\0' x > " + f + " && chmod 0644 " + f; }, "supera"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -f '" + settings + "' '" + settings + ".anna'").c_str());
        // Anna's own settings, the file a link of Bruno's would lead to.
        ASSERT_TRUE(runAs(kAnna, [&] { return std::system(("echo '" + good + "' > " + settings + ".anna && chmod 0600 " + settings + ".anna").c_str()) == 0; }));
        ASSERT_TRUE(runAs(c.planter, [&] { return std::system(c.plant(settings, good).c_str()) == 0; }));
        const std::string expected = c.says;
        const std::string report = home.filePath(std::string(c.name) + ".txt");
        const auto started = std::chrono::steady_clock::now();
        const bool asExpected = runAs(kAnna, [&] {
            std::string refused;
            const std::optional<std::string> conninfo = ReadSharedRegisterSettings(folder, refused);
            std::ofstream(report) << (conninfo ? *conninfo : "<none>") << "\n" << refused;
            if (expected.empty()) return conninfo == good && refused.empty();
            return !conninfo && refused.find(expected) != std::string::npos && refused.find("non si collega") != std::string::npos;
        });
        std::ifstream said(report);
        EXPECT_TRUE(asExpected) << std::string((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "refused at once";
    }
}

// A journal a crash cut in the middle of its last record, at every byte of
// it: only what its length and checksum prove whole is sent; anything else
// is kept aside as it was, and the start says so.
TEST_F(SharedRegister, aJournalCutAtEveryByteOfItsLastRecordGivesOnlyWhatIsProvenWhole)
{
    pg::Journal journal("/scad/program/");
    std::vector<pg::Change> changes(2);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        changes[i].op = pg::newOperationKey();
        changes[i].kind = pg::ChangeKind::Insert;
        changes[i].values.fields[scad::kDescrizione] = "Voce\t" + std::to_string(i) + " \\ con a capo\n";
        changes[i].values.fields[scad::kImportoAttivo] = "12.5";
        changes[i].values.nulls = 0x3FFu & ~(1u << scad::kDescrizione | 1u << scad::kImportoAttivo);
        ASSERT_TRUE(journal.append(changes[i]));
    }
    const std::string whole = readBytes(journal.path());
    ASSERT_EQ(whole.back(), '\n');
    const std::size_t lastStart = whole.rfind('\n', whole.size() - 2) + 1;
    for (std::size_t cut = lastStart; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut) + " of " + std::to_string(whole.size()));
        writeBytes(journal.path(), whole.substr(0, cut));
        const pg::Journal::Recovery found = journal.recover();
        // Whole but for the line's end, the record is still proven by its checksum.
        const bool lastProven = cut == whole.size() - 1;
        const bool cutInside = cut > lastStart && !lastProven;
        ASSERT_EQ(found.pending.size(), lastProven ? 2u : 1u);
        EXPECT_EQ(found.pending[0].values, changes[0].values);
        EXPECT_EQ(found.pending[0].op, changes[0].op);
        EXPECT_EQ(found.unproven, cutInside ? 1u : 0u);
        EXPECT_TRUE(found.problem.empty()) << found.problem;
        if (cutInside) {
            EXPECT_EQ(readBytes(found.keptAside), whole.substr(0, cut)) << "kept as it was";
        } else {
            EXPECT_TRUE(found.keptAside.empty());
        }
        const std::vector<pg::Change> after = journal.pending();
        EXPECT_EQ(after.size(), found.pending.size()) << "the journal now holds what is pending, proven";
        if (!found.keptAside.empty()) ::unlink(found.keptAside.c_str());
    }
    // A bit changed on disk anywhere in the last record: never applied.
    for (std::size_t at = lastStart; at < whole.size(); ++at) {
        SCOPED_TRACE("bit changed at byte " + std::to_string(at));
        std::string changed = whole;
        changed[at] = static_cast<char>(changed[at] ^ (1 << (at % 7)));
        writeBytes(journal.path(), changed);
        const pg::Journal::Recovery found = journal.recover();
        ASSERT_EQ(found.pending.size(), 1u);
        EXPECT_EQ(found.pending[0].op, changes[0].op);
        EXPECT_EQ(found.unproven, 1u);
        if (!found.keptAside.empty()) ::unlink(found.keptAside.c_str());
    }
}

// A journal holding a record of a kind this program does not know (a later
// version's, or a changed byte with its checksum made again), and garbage:
// neither is acted on, the start says what it found, keeps the file aside
// and sends what is proven. A journal of the earlier form of lines is still
// read, line by line, as far as its lines can be trusted.
TEST_F(SharedRegister, aJournalRecordNotUnderstoodIsNeverActedOnAndTheStartSaysSo)
{
    {
        Desktop a(conninfo());
        ASSERT_TRUE(a.shared->open());
        a.insert("Da non toccare", 5);
    }
    const std::string id = server->value(db, "SELECT id FROM scaddata");
    const std::string version = server->value(db, "SELECT row_version FROM scaddata");
    pg::Journal journal("/scad/program/");
    pg::Change sent;
    sent.op = pg::newOperationKey();
    sent.kind = pg::ChangeKind::Insert;
    sent.values.fields[scad::kDescrizione] = "Integra";
    sent.values.nulls = 0x3FFu & ~(1u << scad::kDescrizione);
    ASSERT_TRUE(journal.append(sent));
    // A record of kind 'X' naming the row, framed and summed as a whole one.
    std::string unknown = "E\tchiave-x\tX\t" + id + "\t\t" + version;
    for (int f = 0; f < 10; ++f) unknown += "\t\\N";
    char head[32];
    std::snprintf(head, sizeof head, "%zu %08x ", unknown.size(), static_cast<unsigned>(platform::crc32c(unknown)));
    std::string bytes = readBytes(journal.path()) + head + unknown + "\n" + "garbage \x01\x02 line\n";
    writeBytes(journal.path(), bytes);

    Desktop a(conninfo());
    ASSERT_TRUE(a.shared->open()) << a.shared->error();
    const std::vector<std::string> messages = a.shared->takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("conteneva 2 parti che non si possono verificare integre"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("Viene inviata l'unica modifica integra"), std::string::npos) << messages[0];
    const std::size_t quote = messages[0].find("conservato com'era in \"");
    ASSERT_NE(quote, std::string::npos) << messages[0];
    const std::size_t from = quote + std::string("conservato com'era in \"").size();
    EXPECT_EQ(readBytes(messages[0].substr(from, messages[0].find('"', from) - from)), bytes);
    EXPECT_EQ(server->value(db, "SELECT string_agg(descrizione, ',' ORDER BY id) FROM scaddata"), "Da non toccare,Integra");
    EXPECT_FALSE(std::ifstream(journal.path())) << "what was proven was sent and settled";

    // The earlier form: lines whole and in form are sent, silently; one cut
    // short at the end makes the start keep the file aside and say so.
    const struct {
        const char* name;
        const char* tail;
        std::size_t unproven;
    } earlier[] = {{"whole", "", 0}, {"cut_short", "E\tcut-short\tI\t0", 1}};
    for (const auto& c : earlier) {
        SCOPED_TRACE(c.name);
        std::string old = "E\t" + pg::newOperationKey() + "\tI\t0\t\t0";
        for (int f = 0; f < 10; ++f) old += f == scad::kDescrizione ? std::string("\tForma di prima ") + c.name : std::string("\t\\N");
        writeBytes(journal.path(), old + "\n" + c.tail);
        const pg::Journal::Recovery found = journal.recover();
        ASSERT_EQ(found.pending.size(), 1u);
        EXPECT_EQ(found.pending[0].values.fields[scad::kDescrizione], std::string("Forma di prima ") + c.name);
        EXPECT_EQ(found.unproven, c.unproven);
        EXPECT_EQ(found.keptAside.empty(), c.unproven == 0);
        EXPECT_EQ(readBytes(journal.path()).rfind("Scadenzario giornale 2\n", 0), 0u) << "now in the present form";
    }
}

// A server that stops answering (every process of it stopped, as a network
// that hangs leaves it): no call the window makes waits for it. After a
// moment without an answer the register is out of connection and the
// change waits in the journal; once the server answers again, every change
// is there once.
TEST_F(SharedRegister, aHungServerNeverHoldsTheWindowAndTheChangeWaitsInTheJournal)
{
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    Desktop a(conninfo());
    ASSERT_TRUE(a.shared->open());
    ASSERT_GE(a.shared->sendInBackground(), 0);
    const auto settle = [&](int seconds) {
        for (int i = 0; i < seconds * 100 && a.shared->unsentChanges(); ++i) {
            a.shared->readNotices();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return a.shared->unsentChanges() == 0;
    };
    a.insert("Prima del blocco", 1);
    ASSERT_TRUE(settle(10));
    ASSERT_TRUE(a.shared->connected());

    ASSERT_TRUE(server->pause());
    struct Resume {
        ~Resume() { server->resume(); }
    } resumeAnyway;
    long slowest = 0;
    auto start = Clock::now();
    a.insert("Durante il blocco", 2);  // "Conferma"
    slowest = std::max<long>(slowest, ms(Clock::now() - start));
    const auto confirmed = Clock::now();
    long offlineAfter = -1;
    while (Clock::now() - confirmed < std::chrono::seconds(5)) {
        start = Clock::now();
        a.shared->readNotices();  // what the event loop does on each wake
        a.shared->applyRemoteChanges();
        slowest = std::max<long>(slowest, ms(Clock::now() - start));
        if (offlineAfter < 0 && !a.shared->connected()) offlineAfter = ms(Clock::now() - confirmed);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_LT(slowest, 200) << "the longest the window waited, in ms";
    EXPECT_GE(offlineAfter, 1500);
    EXPECT_LE(offlineAfter, 3000) << "out of connection after about 2 s without an answer";
    std::vector<pg::Change> waiting = pg::Journal("/scad/program/").pending();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].values.fields[scad::kDescrizione], "Durante il blocco");
    start = Clock::now();
    a.insert("Ancora durante il blocco", 3);
    EXPECT_LT(ms(Clock::now() - start), 200);
    start = Clock::now();
    // A try at connecting again, while the server still does not answer.
    if (a.shared->beginReconnect()) a.shared->pollReconnect();
    EXPECT_LT(ms(Clock::now() - start), 200);

    ASSERT_TRUE(server->resume());
    ASSERT_TRUE(a.shared->beginReconnect());
    pg::Connection::Progress p = pg::Connection::Progress::Pending;
    for (int i = 0; i < 1000 && p == pg::Connection::Progress::Pending; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        p = a.shared->pollReconnect();
    }
    ASSERT_EQ(p, pg::Connection::Progress::Ready);
    ASSERT_TRUE(settle(10));
    EXPECT_TRUE(a.shared->takeMessages().empty());
    EXPECT_EQ(server->value(db, "SELECT string_agg(descrizione, ',' ORDER BY id) FROM scaddata"),
              "Prima del blocco,Durante il blocco,Ancora durante il blocco");
    EXPECT_FALSE(std::ifstream(journalPath()));
}

// Three desktops, the same seeded sequence of inserts, modifies and deletes
// every run, the server stopped and started at random points: at the end
// every desktop's table equals the server's, row for row, and every insert
// that nobody deleted is there exactly once.
TEST_F(SharedRegister, threeDesktopsThroughRandomStopsOfTheServerEndEqualToIt)
{
    std::vector<std::unique_ptr<Desktop>> desks;
    for (int i = 0; i < 3; ++i) {
        desks.push_back(std::make_unique<Desktop>(conninfo(), "/scad/program" + std::to_string(i) + "/"));
        ASSERT_TRUE(desks.back()->shared->open()) << desks.back()->shared->error();
    }
    const auto reconnect = [](Desktop& d) {
        if (d.shared->connected() || !d.shared->beginReconnect()) return;
        for (int i = 0; i < 300 && d.shared->pollReconnect() == pg::Connection::Progress::Pending; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    const unsigned seed = 20261213;
    std::mt19937 random(seed);
    bool up = true;
    int made = 0;
    std::set<std::string> inserted, deleted;
    for (int step = 0; step < 120; ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step));
        if (random() % 20 == 0) {
            ASSERT_TRUE(up ? server->stop() : server->startAgain());
            up = !up;
        }
        Desktop& d = *desks[random() % desks.size()];
        if (up) reconnect(d);
        d.shared->readNotices();
        d.shared->applyRemoteChanges();
        const unsigned what = random() % 10;
        if (what < 5 || d.table.recordCount() == 0) {
            const std::string name = "Voce " + std::to_string(++made);
            d.insert(name, made, 1 + made % 28);
            inserted.insert(name);
        } else {
            const platform::RowId row = d.table.rowAt(random() % d.table.recordCount());
            const std::string name(d.table.textValue(row, scad::kDescrizione));
            d.table.moveToRow(row);
            if (what < 8) {
                d.table.edit();
                d.table.setPendingAmount(scad::kImportoAttivo, static_cast<double>(random() % 1000));
                d.table.post();
            } else {
                d.table.deleteCurrent();
                deleted.insert(name);
            }
        }
        d.shared->takeMessages();  // refusals of changes that raced: told, and part of the game
    }
    if (!up) {
        ASSERT_TRUE(server->startAgain());
    }
    for (auto& d : desks) {
        reconnect(*d);
        ASSERT_TRUE(d->shared->connected());
        EXPECT_EQ(d->shared->unsentChanges(), 0u);
    }
    const auto rowsOf = [](const MemTable& t) {
        std::multiset<std::string> rows;
        for (std::size_t p = 0; p < t.recordCount(); ++p) {
            const RowId row = t.rowAt(p);
            rows.insert(std::string(t.textValue(row, scad::kDescrizione)) + "="
                        + std::to_string(static_cast<long>(t.amountValue(row, scad::kImportoAttivo))));
        }
        return rows;
    };
    Desktop reader(conninfo(), "/scad/reader/");
    ASSERT_TRUE(reader.shared->open());
    const std::multiset<std::string> onServer = rowsOf(reader.table);
    for (std::size_t i = 0; i < desks.size(); ++i) {
        SCOPED_TRACE("desktop " + std::to_string(i));
        desks[i]->catchUp(1500);
        EXPECT_EQ(rowsOf(desks[i]->table), onServer);
    }
    for (const std::string& name : inserted) {
        const std::string times =
            server->value(db, "SELECT count(*) FROM scaddata WHERE descrizione = '" + name + "'");
        if (deleted.count(name))
            EXPECT_LE(std::stoi(times), 1) << name;
        else
            EXPECT_EQ(times, "1") << name << " was confirmed and never deleted";
    }
}

} // namespace
