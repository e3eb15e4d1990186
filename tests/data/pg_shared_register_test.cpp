// The register on a real PostgreSQL server, two desktops' worth of it in one
// process: the tables made on first use, the register read back exactly,
// changes of one desktop brought into the other's table, conflicts refused,
// the journal that keeps changes while the server is away or the run is
// killed, and the starts that must refuse.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include <sys/stat.h>

#include "data/pg_connection.h"
#include "data/pg_journal.h"
#include "data/pg_shared_register.h"
#include "data/scad_fields.h"
#include "pg_test_server.h"
#include "platform/dataset/mem_table.h"
#include "platform/dataset/original_texts.h"

namespace {

using platform::MemTable;
using platform::RowId;

// The one server all tests share. PgEnvironment sets it before any test runs and leaves it null
// when the server could not start. The fixture's SetUp turns that null into a skip rather than a
// failure.
pgtest::Server* server = nullptr;

// A scratch folder for the recovery folder and files, removed afterwards.
struct ScratchFolder {
    ScratchFolder()
    {
        // mkdtemp replaces the XXXXXX of this writable array in place and returns null on failure,
        // so name holds the created folder only when the call succeeds.
        char name[] = "/tmp/scadpgtest-XXXXXX";
        path = ::mkdtemp(name) ? name : "/tmp";
    }
    // Removes the folder and everything in it through the shell, so journals and files a test left
    // behind do not reach the next test.
    ~ScratchFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    // path never ends in a slash, so one is put between it and the file name.
    std::string filePath(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// gtest runs SetUp once before the first test and TearDown once after the last. On a failed start
// the server's reason is copied into why before the server is deleted, because the reason lives in
// the server object.
class PgEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        server = new pgtest::Server;
        if (!server->start()) {
            why = server->why();
            delete server;
            server = nullptr;
        }
    }
    void TearDown() override
    {
        delete server;
        server = nullptr;
    }
    // Static, so the fixture can put the reason into its skip message without holding the
    // environment.
    static inline std::string why;
};

// Registered during static initialisation so it is in place before gtest runs tests; gtest owns
// the environment from here, and the pointer is kept only so the call is made.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PgEnvironment);

// One desktop: its schedule table and the shared register behind it.
struct Desktop {
    // The table gets its fields, its insert defaults and is opened before the SharedRegister is
    // made over it. The register is not opened here: each test calls shared->open() itself so it
    // can check the result. The default program folder is the one journalPath() uses in the
    // fixture.
    explicit Desktop(const std::string& conninfo, const std::string& programDir = "/scad/program/")
        : table(scad::scheduleFields())
    {
        scad::setUpScheduleTable(table, scad::NewRows::WithInsertDefaults);
        table.open();
        shared = std::make_unique<pg::SharedRegister>(table, conninfo, programDir);
    }
    // Linear scan by position that returns the first row whose description matches exactly, or
    // kNoRow. Tests therefore give each row a different description.
    RowId rowWith(const std::string& description) const
    {
        for (std::size_t p = 0; p < table.recordCount(); ++p)
            if (table.textValue(table.rowAt(p), scad::kDescrizione) == description) return table.rowAt(p);
        return platform::kNoRow;
    }
    // The row enters the register at post(). The due date is 2026-03 on the given day, so
    // "Seconda", made with day 3, sorts before rows left at day 10.
    void insert(const std::string& description, double attivo, int day = 10)
    {
        table.append();
        table.setPendingDate(scad::kDScadenza, platform::makeDate(2026, 3, day));
        table.setPendingText(scad::kDescrizione, description);
        table.setPendingAmount(scad::kImportoAttivo, attivo);
        table.post();
    }
    // The description must already be in the table; only the active amount is changed and posted.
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
        // -1 stands for "no such row", so tests can check that a row was deleted with the same
        // call they use for amounts.
        return row == platform::kNoRow ? -1 : table.amountValue(row, scad::kImportoAttivo);
    }

    // Declared before shared, so shared is destroyed first and the table it was given outlives it.
    MemTable table;
    std::unique_ptr<pg::SharedRegister> shared;
};

// Each test gets its own new database and its own scratch folder as XDG_DATA_HOME, so no rows or
// files carry over from one test to the next.
class SharedRegister : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp keeps the test body from running at all.
        if (!server) GTEST_SKIP() << "no PostgreSQL server here: " << PgEnvironment::why;
        ::setenv("XDG_DATA_HOME", home.path.c_str(), 1);
        db = server->newDatabase();
    }
    std::string conninfo() const { return server->conninfo(db); }
    // Built with the same program folder Desktop uses by default, so this is the journal file the
    // test's desktops write.
    std::string journalPath() const { return pg::Journal("/scad/program/").path(); }
    // The count comes back as the server prints it, so tests compare it with strings such as "3".
    std::string count() { return server->value(db, "SELECT count(*) FROM scaddata"); }

    ScratchFolder home;
    std::string db;
};

TEST_F(SharedRegister, makesItsTablesOnFirstUseAndReadsTheRegisterBackExactly)
{
    Desktop a(conninfo());
    ASSERT_TRUE(a.shared->open()) << a.shared->error();
    // Tables made just now hold no rows.
    EXPECT_TRUE(a.shared->emptyAtStart());
    // The version row written when the tables were made; the test that refuses another version
    // changes it to 2.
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
    // Three rows on the server right after the three posts: each post reached the server before
    // returning.
    EXPECT_EQ(count(), "3");
    // Only the accented row has a positive active amount, because "Seconda" is negative and "Senza
    // data" has none; the server must hold its text as UTF-8.
    EXPECT_EQ(server->value(db, "SELECT descrizione FROM scaddata WHERE importo_attivo > 0"),
              "Affitto àèìòù € \\ 'x'");

    Desktop b(conninfo());
    ASSERT_TRUE(b.shared->open()) << b.shared->error();
    ASSERT_EQ(b.table.recordCount(), 3u);
    for (std::size_t p = 0; p < 3; ++p)
        EXPECT_EQ(pg::valuesOfRow(b.table, b.table.rowAt(p)), pg::valuesOfRow(a.table, a.table.rowAt(p))) << p;
    EXPECT_EQ(b.table.textValue(b.table.rowAt(0), scad::kDescrizione), "Senza data") << "no due date sorts first";
    // Once every change has been sent, no journal file is left.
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
    // Writes a row through the psql command-line client, as another client would. ON_ERROR_STOP
    // makes psql exit nonzero on an SQL error, so the lambda returns false, and its output is
    // thrown away.
    auto psql = [&](const std::string& description, const std::string& numero) {
        const std::string sql = "INSERT INTO scaddata (descrizione, n_documento, importo_attivo) VALUES ('"
                                + description + "', '" + numero + "', 1)";
        return std::system((pgtest::kBin + "psql -X -q -h " + server->socketDir + " -U postgres -d " + db
                            + " -v ON_ERROR_STOP=1 -c \"" + sql + "\" >/dev/null 2>&1")
                               .c_str())
               == 0;
    };
    // written is what goes to the server; held is what rowWith must find in the table afterwards.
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
    // A was already open, so these rows arrive as another client's changes rather than at the
    // start.
    ASSERT_TRUE(a.catchUp());
    for (const auto& c : cases) {
        const RowId row = a.rowWith(c.held);
        ASSERT_NE(row, platform::kNoRow) << "brought in: " << c.written;
        // Showing the row gives back the server's text whole, even though the table field holds
        // the "?" form.
        EXPECT_EQ(platform::displayTextUtf8(a.table, row, scad::kDescrizione, platform::currentRegional()), c.written);
    }

    Desktop b(conninfo());
    ASSERT_TRUE(b.shared->open()) << b.shared->error();
    // B opens after all four inserts, so it reads every row at the start.
    ASSERT_EQ(b.table.recordCount(), std::size(cases));
    for (const auto& c : cases) {
        const RowId row = b.rowWith(c.held);
        ASSERT_NE(row, platform::kNoRow) << "read at the start: " << c.written;
        // The document number gets the same treatment as the description: "?" in the field, whole
        // when shown.
        EXPECT_EQ(b.table.textValue(row, scad::kNDocumento), "N\xBA 1 ?");
        EXPECT_EQ(platform::displayTextUtf8(b.table, row, scad::kDescrizione, platform::currentRegional()), c.written);
        EXPECT_EQ(platform::displayTextUtf8(b.table, row, scad::kNDocumento, platform::currentRegional()), "Nº 1 ł");
        // The amount field has no original text kept beside it.
        EXPECT_EQ(platform::originalText(b.table, row, scad::kImportoAttivo), nullptr);
    }

    // A modify of the amount names the amount alone: the texts stay whole.
    b.modify("Cena ? pagata", 2);
    EXPECT_EQ(server->value(db, "SELECT descrizione || '|' || n_documento FROM scaddata WHERE importo_attivo = 2"),
              "Cena 🍝 pagata|Nº 1 ł");
    // A receives the change and keeps the whole text for display.
    ASSERT_TRUE(a.catchUp());
    EXPECT_EQ(a.attivo("Cena ? pagata"), 2);
    EXPECT_EQ(platform::displayTextUtf8(a.table, a.rowWith("Cena ? pagata"), scad::kDescrizione,
                                        platform::currentRegional()),
              "Cena 🍝 pagata");

    // A text the user typed replaces the server's, whole as Windows-1252 holds it.
    b.table.moveToRow(b.rowWith("Fattura \x80 10"));
    b.table.edit();
    b.table.setPendingText(scad::kNDocumento, "N\xBA 2");
    // B retypes the document number, which replaces the server's text in that field. The
    // description, not retyped, stays whole on the server.
    b.table.post();
    const RowId retyped = b.rowWith("Fattura \x80 10");
    EXPECT_EQ(server->value(db, "SELECT descrizione || '|' || n_documento FROM scaddata WHERE n_documento LIKE 'Nº 2'"),
              "Fattura € 10|Nº 2");
    // Once retyped, the field keeps no original text beside it: what the table holds is the whole
    // text.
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
    // One bit per field index; here only the active amount is named.
    amountOnly.fields = 1u << scad::kImportoAttivo;
    ASSERT_TRUE(journal.append(amountOnly));
    ASSERT_EQ(journal.pending().size(), 1u);
    EXPECT_EQ(journal.pending()[0].fields, amountOnly.fields);
    // Clears the entry so the journal is left settled.
    journal.markDone(amountOnly.op);
}

TEST_F(SharedRegister, bringsAnotherDesktopsChangesInButNeverIntoTheRowBeingEdited)
{
    Desktop a(conninfo()), b(conninfo());
    ASSERT_TRUE(a.shared->open());
    ASSERT_TRUE(b.shared->open());
    a.insert("Luce", 10);
    a.insert("Gas", 20);
    // B was open before A's inserts, so both rows reach it as remote changes.
    ASSERT_TRUE(b.catchUp());
    EXPECT_EQ(b.table.recordCount(), 2u);
    EXPECT_EQ(b.attivo("Gas"), 20);

    // B is editing Gas: A's change of it waits until B has posted or cancelled.
    b.table.moveToRow(b.rowWith("Gas"));
    b.table.edit();
    b.table.setPendingText(scad::kNDocumento, "in corso");
    a.modify("Gas", 25);
    a.remove("Luce");
    // Waits up to 100 rounds of 10 ms until A's notices have reached B.
    for (int i = 0; i < 100 && !b.shared->hasRemoteChanges(); ++i) {
        b.shared->readNotices();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The changes are held back while B is editing: B's pending text survives and Luce is not
    // deleted yet.
    EXPECT_TRUE(b.shared->applyRemoteChanges()) << "held back while the row is edited";
    EXPECT_EQ(b.table.pendingText(scad::kNDocumento), "in corso");
    EXPECT_EQ(b.table.recordCount(), 2u);
    // Cancelling the edit lets the held-back changes through.
    b.table.cancel();
    // Up to 300 rounds of 10 ms, applying each round until Luce's deletion lands. Each apply must
    // return false, since nothing is held back any more.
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

// A's action and B's action on the same row. The message names what A did, so both races where A
// modifies expect "l'ha modificata". A pair where both desktops delete is not among these races.
const Race kRaces[] = {
    {"modify_against_modify", false, false, "l'ha modificata"},
    {"delete_against_modify", false, true, "l'ha modificata"},
    {"modify_against_delete", true, false, "l'ha cancellata"},
};

class Conflict : public SharedRegister, public ::testing::WithParamInterface<Race> {};

TEST_P(Conflict, isRefusedWithAMessageAndTheRowShownAsItNowIs)
{
    // B opened after the insert, so both desktops hold the row at the same version before either
    // acts.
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

    // Exactly one message, for B's refused change.
    const std::vector<std::string> messages = b.shared->takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("un'altra postazione " + std::string(race.refused)), std::string::npos) << messages[0];
    // value() gives "" when the query returns no row, which is the expected result once A has
    // deleted the row.
    EXPECT_EQ(server->value(db, "SELECT importo_attivo FROM scaddata"), race.aDeletes ? "" : "60") << "nothing overwritten";
    EXPECT_EQ(count(), race.aDeletes ? "0" : "1");

    // After the refusal B brings in A's change and shows the row as the server now has it.
    ASSERT_TRUE(b.catchUp());
    EXPECT_EQ(b.attivo("Telefono"), race.aDeletes ? -1 : 60) << "B shows the row as the server has it";
    EXPECT_EQ(b.table.recordCount(), race.aDeletes ? 0u : 1u);
    // The refused change is not kept in the journal to be sent again.
    EXPECT_FALSE(std::ifstream(journalPath())) << "a refused change is settled, not sent again";
}

// The lambda names each instance after its race, e.g.
// Races/Conflict.isRefusedWithAMessageAndTheRowShownAsItNowIs/modify_against_modify.
INSTANTIATE_TEST_SUITE_P(Races, Conflict, ::testing::ValuesIn(kRaces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SharedRegister, keepsChangesInTheJournalWhileTheServerIsAwayAndSendsThemInOrder)
{
    Desktop a(conninfo());
    ASSERT_TRUE(a.shared->open());
    a.insert("Prima", 1);
    // An immediate stop, so A's connection is dropped without notice.
    ASSERT_TRUE(server->stop());

    // This modify is the first to meet the stopped server; after it A reports that it is not
    // connected.
    a.modify("Prima", 2);
    EXPECT_FALSE(a.shared->connected());
    a.insert("Fatta senza server", 3);
    a.modify("Fatta senza server", 4);  // a row the server has not seen yet
    a.insert("Da cancellare", 5);
    a.remove("Da cancellare");
    // Five changes wait to be sent: the modify of Prima, the insert and modify of the offline row,
    // and the insert and delete of "Da cancellare".
    EXPECT_EQ(a.shared->unsentChanges(), 5u);
    // The journal already holds all five on disk while nothing has been sent.
    EXPECT_EQ(pg::Journal("/scad/program/").pending().size(), 5u) << "on disk before anything is sent";

    ASSERT_TRUE(server->startAgain());
    // Reconnection does not block: it begins here and is polled every 10 ms, up to 500 rounds (5
    // s), until it leaves Pending.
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
    // Replayed in order: "Da cancellare" was inserted and then deleted, so only two rows remain.
    // The offline row carries its offline modify, 4.
    EXPECT_EQ(server->value(db, "SELECT string_agg(descrizione || '=' || importo_attivo, ',' ORDER BY id) FROM scaddata"),
              "Prima=2,Fatta senza server=4");
    EXPECT_FALSE(std::ifstream(journalPath()));

    // The row made offline now has its server id: B's change of it reaches A.
    Desktop b(conninfo());
    ASSERT_TRUE(b.shared->open());
    // B finds the row the server made from A's offline insert; its change reaches A, so A's row is
    // tied to the server's id.
    b.modify("Fatta senza server", 6);
    ASSERT_TRUE(a.catchUp());
    EXPECT_EQ(a.attivo("Fatta senza server"), 6);
    EXPECT_EQ(a.table.recordCount(), 2u);
}

TEST_F(SharedRegister, sendsAtTheNextStartWhatARunKilledBeforeTheCommitLeftAndNothingTwice)
{
    {
        // The block ends this desktop's run cleanly, with its insert sent.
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
    // The date field holds makeDate's value written out as text.
    lost.values.fields[scad::kDScadenza] = std::to_string(platform::makeDate(2026, 5, 1));
    lost.values.fields[scad::kDescrizione] = "Confermata e mai inviata";
    lost.values.fields[scad::kImportoAttivo] = "7.5";
    // The three fields given values are cleared from the null mask; the rest stay null.
    lost.values.nulls = 0x3FFu & ~(1u << scad::kDScadenza | 1u << scad::kDescrizione | 1u << scad::kImportoAttivo);
    {
        // A commit made directly on the server under a key of its own. The journal gets the entry
        // only afterwards, as when a run is killed before it marks the change done.
        pg::Connection c;
        ASSERT_TRUE(c.open(conninfo()));
        pg::Change twice = lost;
        twice.op = pg::newOperationKey();
        twice.values.fields[scad::kDescrizione] = "Inviata, non segnata";
        ASSERT_EQ(c.commit(twice, "test").outcome, pg::Outcome::Done);
        ASSERT_TRUE(journal.append(twice));
    }
    // lost reaches only the journal, never the server.
    ASSERT_TRUE(journal.append(lost));
    // A last line cut short, as a killed write leaves it; it must be skipped.
    std::ofstream(journal.path(), std::ios::app) << "E\tcut-short\tI\t0";  // the write the kill interrupted

    Desktop a(conninfo());
    ASSERT_TRUE(a.shared->open()) << a.shared->error();
    // Three rows: the one sent earlier, "Inviata, non segnata", which is not sent a second time,
    // and lost, sent at this start.
    EXPECT_EQ(a.table.recordCount(), 3u);
    EXPECT_NE(a.rowWith("Confermata e mai inviata"), platform::kNoRow);
    EXPECT_EQ(a.attivo("Confermata e mai inviata"), 7.5);
    // The server also holds three rows, so nothing went in twice.
    EXPECT_EQ(count(), "3");
    // After the replay the journal file is gone.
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
    // Two keys, 181 and 179 days old, placed on either side of how long keys are kept. After the
    // next start only 'recente' may remain.
    ASSERT_TRUE(server->sql(db, "INSERT INTO scad_applied_ops (op, applied_at) VALUES"
                                " ('vecchia', now() - interval '181 days'), ('recente', now() - interval '179 days')"));
    // Builds a key whose third dash-separated field is the time it was made, in hexadecimal
    // nanoseconds since the epoch. operationKeyAgeDays reads that field, so a key made 200 days
    // ago is 200 days old.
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
    // A key whose age cannot be read counts as 0 days old.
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
        // Only the description has a value; every other field stays null.
        insert.values.nulls = 0x3FFu & ~(1u << scad::kDescrizione);
        ASSERT_TRUE(journal.append(insert));
    }
    Desktop a(conninfo());
    ASSERT_TRUE(a.shared->open()) << a.shared->error();
    for (const auto& c : cases) EXPECT_EQ(a.rowWith(c.description) != platform::kNoRow, c.sent) << c.description;
    const auto messages = a.shared->takeMessages();
    // One message, for the refused old insert, naming its description.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Confermata troppo tempo fa"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("non viene inviata"), std::string::npos) << messages[0];
    // Only the recent insert reached the server.
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(server->value(db, "SELECT string_agg(op, ',') FROM scad_applied_ops WHERE op IN ('vecchia', 'recente')"),
              "recente");
}

// The command line's copy only reads: a database without the register's
// tables is refused with a message, and nothing is made there.
TEST_F(SharedRegister, exportRefusesADatabaseWithoutTheTablesAndMakesNothing)
{
    // A program folder of the test's own, holding the register's connection file.
    const std::string program = home.path + "/program/";
    ASSERT_EQ(std::system(("mkdir -p '" + program + "'").c_str()), 0);
    // Scaddata.pg holds one line: the connection string of the register's database.
    std::ofstream(program + "Scaddata.pg") << conninfo() << "\n";
    const std::string target = home.filePath("copia.dat");
    // Returns the error text, and "" when the copy succeeded.
    const std::string error = pg::ExportSharedRegister(program, target);
    EXPECT_NE(error.find("mancano le sue tabelle"), std::string::npos) << error;
    // No table was made in the database, and no copy file was written.
    EXPECT_EQ(server->value(db, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "0");
    EXPECT_FALSE(std::ifstream(target));

    // The desktop makes the tables on first use, so the same export now succeeds.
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
    // The tables now say they are of version 2.
    ASSERT_TRUE(server->sql(db, "UPDATE scad_schema_version SET version = 2"));
    Desktop a(conninfo());
    // Open fails with an error naming version 2, reads no row into the table and leaves the
    // server's row in place.
    EXPECT_FALSE(a.shared->open());
    EXPECT_NE(a.shared->error().find("versione 2"), std::string::npos) << a.shared->error();
    EXPECT_EQ(a.table.recordCount(), 0u);
    EXPECT_EQ(count(), "1");
}

struct BadStart {
    const char* name;
    // A plain function pointer; the captureless lambdas in kBadStarts convert to it.
    std::string (*conninfo)(const std::string& db, const std::string& passfile);
    const char* says;
};

const BadStart kBadStarts[] = {
    {"server_unreachable", [](const std::string& db, const std::string&) { return "host=/nonexistent/socket dbname=" + db; },
     "non è raggiungibile"},
    {"wrong_password",
     [](const std::string& db, const std::string& passfile) {
         // scadpw logs in with a password, and the password file offers only a wrong one.
         return server->conninfo(db, "scadpw") + " passfile=" + passfile;
     },
     "password"},
};

class RefusedStart : public SharedRegister, public ::testing::WithParamInterface<BadStart> {};

TEST_P(RefusedStart, saysWhyAndWritesNothing)
{
    const std::string passfile = home.filePath("pgpass");
    // The file offers that password to scadpw for any host, port and database. libpq ignores a
    // password file that group or others may read, so its mode is set to 0600.
    std::ofstream(passfile) << "*:*:*:scadpw:sbagliata\n";
    ::chmod(passfile.c_str(), 0600);
    Desktop a(GetParam().conninfo(db, passfile));
    EXPECT_FALSE(a.shared->open());
    EXPECT_NE(a.shared->error().find(GetParam().says), std::string::npos) << a.shared->error();
    EXPECT_NE(a.shared->error().find("senza scrivere nulla"), std::string::npos) << a.shared->error();
    EXPECT_FALSE(std::ifstream(journalPath()));
    // to_regclass gives null for a table that does not exist: scaddata was never made.
    EXPECT_EQ(server->value(db, "SELECT to_regclass('scaddata') IS NULL"), "t");
}

INSTANTIATE_TEST_SUITE_P(Starts, RefusedStart, ::testing::ValuesIn(kBadStarts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SharedRegister, copiesADataFileIntoAnEmptyRegister)
{
    const std::string file = home.filePath("Scaddata.dat");
    // Tab-separated, with CRLF line ends, a header of the ten fields and two rows. Dates are
    // day/month/year and amounts use a decimal comma, so "10,50" becomes 10.5.
    std::ofstream(file, std::ios::binary)
        << "d_scadenza\tdescrizione\tdata_documento\tn_documento\tt_documento\timporto_attivo\timporto_passivo\tsaldo\t"
           "t_inserimento\tNumScad\r\n"
           "01/02/2026\tDal file\t01/01/2026\tF-1\t10,50\t10,50\t0,00\t\t \t260101120000\r\n"
           "03/02/2026\tAncora dal file \xE8\t01/01/2026\tF-2\t1,00\t0,00\t1,00\t\tS\t260101120001\r\n";
    Desktop a(conninfo()), b(conninfo());
    ASSERT_TRUE(a.shared->open());
    ASSERT_TRUE(b.shared->open());
    // The copy is meant for an empty register, which these new tables are.
    ASSERT_TRUE(a.shared->emptyAtStart());
    ASSERT_TRUE(a.shared->copyInDataFile(file)) << a.shared->error();
    EXPECT_EQ(a.table.recordCount(), 2u);
    EXPECT_EQ(count(), "2");
    // B, open before the copy, brings all copied rows in.
    ASSERT_TRUE(b.catchUp()) << "the other desktop reads everything again";
    EXPECT_EQ(b.table.recordCount(), 2u);
    EXPECT_EQ(b.attivo("Dal file"), 10.5);
    // And the copied rows are ordinary rows of the register afterwards.
    a.modify("Dal file", 11);
    EXPECT_TRUE(a.shared->takeMessages().empty());
    EXPECT_EQ(server->value(db, "SELECT importo_attivo FROM scaddata WHERE n_documento = 'F-1'"), "11");
}

} // namespace
