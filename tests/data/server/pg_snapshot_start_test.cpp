// The start from the local snapshot of a shared register on a real
// PostgreSQL server: after another desktop's and another client's inserts,
// modifies and deletes it reads the same register a full load reads, row
// for row, and a snapshot that is damaged, of another register or older
// than the deletions the server keeps is not used.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <sys/stat.h>

#include "data/server/pg_connection.h"
#include "data/server/pg_shared_register.h"
#include "data/server/pg_snapshot.h"
#include "data/scad_fields.h"
#include "pg_test_environment.h"
#include "platform/dataset/mem_table.h"
#include "platform/dataset/original_texts.h"

namespace {

using platform::MemTable;
using platform::RowId;

pgtest::Server*& server = pgtest::sharedServer;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new pgtest::SharedServerEnvironment);

struct Desktop {
    Desktop(const std::string& conninfo, const std::string& programDir) : table(scad::scheduleFields())
    {
        scad::setUpScheduleTable(table, scad::NewRows::WithInsertDefaults);
        table.open();
        shared = std::make_unique<pg::SharedRegister>(table, conninfo, programDir);
    }
    void insert(const std::string& description, double attivo)
    {
        table.append();
        table.setPendingDate(scad::kDScadenza, platform::makeDate(2026, 1 + static_cast<int>(attivo) % 12, 10));
        table.setPendingText(scad::kDescrizione, description);
        table.setPendingAmount(scad::kImportoAttivo, attivo);
        table.post();
    }
    MemTable table;
    std::unique_ptr<pg::SharedRegister> shared;
};

// The register as a desktop shows it: each row's values and whole texts,
// in an order of their own.
using Shown = std::vector<std::tuple<pg::EntryValues, std::string, std::string>>;
Shown shown(const MemTable& table)
{
    Shown out;
    for (std::size_t p = 0; p < table.recordCount(); ++p) {
        const RowId row = table.rowAt(p);
        const std::string* d = platform::originalText(table, row, scad::kDescrizione);
        const std::string* n = platform::originalText(table, row, scad::kNDocumento);
        out.emplace_back(pg::valuesOfRow(table, row), d ? *d : "", n ? *n : "");
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a).fields, std::get<0>(a).nulls, std::get<1>(a))
               < std::tie(std::get<0>(b).fields, std::get<0>(b).nulls, std::get<1>(b));
    });
    return out;
}

void write(const std::string& db, const std::string& sql) { ASSERT_TRUE(server->sql(db, sql)) << sql; }

class SnapshotStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server) GTEST_SKIP() << "no PostgreSQL server here: " << pgtest::sharedServerWhy;
        char name[] = "/tmp/scadsnaptest-XXXXXX";
        home = ::mkdtemp(name) ? name : "";
        ASSERT_FALSE(home.empty());
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        db = server->newDatabase();
    }
    void TearDown() override
    {
        if (!home.empty()) std::system(("rm -rf '" + home + "'").c_str());
    }
    std::string conninfo() const { return server->conninfo(db); }
    // A register of `rows`, its snapshot kept by the desktop of "/scad/a/".
    void registerWithSnapshot(int rows)
    {
        Desktop a(conninfo(), kA);
        ASSERT_TRUE(a.shared->open()) << a.shared->error();
        for (int i = 0; i < rows; ++i) a.insert("Riga " + std::to_string(i), i);
        write(db, "INSERT INTO scaddata (descrizione, n_documento, importo_attivo) VALUES"
                          " ('Ωmega 😀 中文', 'Nº ł', 7)");
        ASSERT_TRUE(a.shared->keepSnapshot());
    }
    // The start of "/scad/a/" and a full load of a desktop without snapshot
    // read the same register.
    void expectStartEqualsFullLoad(bool fromSnapshot)
    {
        Desktop again(conninfo(), kA), fresh(conninfo(), "/scad/f/");
        ASSERT_TRUE(again.shared->open()) << again.shared->error();
        ASSERT_TRUE(fresh.shared->open()) << fresh.shared->error();
        EXPECT_EQ(again.shared->startedFromSnapshot(), fromSnapshot);
        EXPECT_FALSE(fresh.shared->startedFromSnapshot());
        EXPECT_EQ(again.table.recordCount(), fresh.table.recordCount());
        EXPECT_TRUE(shown(again.table) == shown(fresh.table)) << "the same rows, the same whole texts";
    }

    static inline const std::string kA = "/scad/a/";
    std::string home, db;
};

TEST_F(SnapshotStart, afterAnotherDesktopsInsertsModifiesAndDeletesReadsWhatAFullLoadReads)
{
    // A register made before the change log: the first start adds it.
    {
        Desktop old(conninfo(), "/scad/old/");
        ASSERT_TRUE(old.shared->open()) << old.shared->error();
        for (int i = 0; i < 40; ++i) old.insert("Vecchia " + std::to_string(i), 100 + i);
    }
    ASSERT_TRUE(server->sql(db, "DROP TRIGGER scaddata_change_position ON scaddata; DROP TRIGGER scaddata_emptied ON"
                                " scaddata; DROP FUNCTION scad_change_position(), scad_register_emptied(),"
                                " scad_register_mark(); DROP TABLE scad_register, scad_deleted;"
                                " ALTER TABLE scaddata DROP COLUMN change_seq; DROP SEQUENCE scad_change_seq"));
    // Another client's texts, there before the first start: read from the
    // snapshot later, in places the rows changed before them move.
    write(db, "INSERT INTO scaddata (d_scadenza, descrizione, n_documento, importo_attivo) VALUES"
              " ('2030-01-01', 'Ωmega 😀 中文', 'Nº ł', 7), ('2030-01-02', 'Łódź', NULL, 8)");
    Desktop a(conninfo(), kA), b(conninfo(), "/scad/b/");
    ASSERT_TRUE(a.shared->open()) << a.shared->error();
    EXPECT_FALSE(a.shared->startedFromSnapshot());
    ASSERT_TRUE(b.shared->open()) << b.shared->error();
    for (int i = 0; i < 60; ++i) a.insert("Riga " + std::to_string(i), i);

    // Another desktop's changes, a seeded random sequence, some while the
    // first still runs (and has not brought them in), the rest after.
    std::mt19937 random(20261213);
    auto changeSome = [&](int n) {
        b.shared->applyRemoteChanges();
        for (int i = 0; i < n; ++i) {
            const int what = static_cast<int>(random() % 3);
            if (what == 0 || b.table.recordCount() < 5) {
                b.insert("Nuova " + std::to_string(random() % 100000), static_cast<double>(random() % 1000));
                continue;
            }
            const RowId row = b.table.rowAt(random() % b.table.recordCount());
            // The rows of the other client stay as it wrote them: the snapshot's whole texts are read.
            if (platform::originalText(b.table, row, scad::kDescrizione)) continue;
            b.table.moveToRow(row);
            if (what == 1) {
                b.table.edit();
                b.table.setPendingAmount(scad::kImportoPassivo, static_cast<double>(random() % 1000) / 4);
                if (random() % 2) b.table.setPendingNull(scad::kDScadenza);
                b.table.post();
            } else {
                b.table.deleteCurrent();
            }
        }
    };
    b.shared->readNotices();
    changeSome(30);
    // The first brings in what it was told of so far, whole texts too: the
    // snapshot holds some of the changes, later ones come from the server.
    for (int i = 0; i < 30; ++i) {
        a.shared->readNotices();
        a.shared->applyRemoteChanges();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    changeSome(10);
    ASSERT_TRUE(a.shared->keepSnapshot());
    a.shared.reset();

    const std::string path = pg::SnapshotPath(kA);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "readable by the user alone";

    b.shared->readNotices();
    changeSome(120);
    write(db, "UPDATE scaddata SET descrizione = 'Ωmega due 😀' WHERE descrizione = 'Łódź'");
    write(db, "INSERT INTO scaddata (descrizione, importo_attivo) VALUES ('Ωmega tre 中文', 9)");
    // Every row but the one with whole texts the snapshot holds changed:
    // the rows read from the snapshot move their places around it.
    write(db, "UPDATE scaddata SET t_inserimento = 'altro' WHERE descrizione NOT LIKE 'Ωmega%'");
    write(db, "DELETE FROM scaddata WHERE id = (SELECT min(id) FROM scaddata WHERE descrizione LIKE 'Vecchia%')");
    expectStartEqualsFullLoad(true);

    // The rows read from the snapshot carry their versions: a modify of one
    // is taken by the server, not refused as a conflict.
    Desktop again(conninfo(), kA);
    ASSERT_TRUE(again.shared->open()) << again.shared->error();
    ASSERT_TRUE(again.shared->startedFromSnapshot());
    // Every seventh row, and each whose text is held whole beside the table.
    std::size_t modified = 0, whole = 0;
    for (std::size_t p = 0; p < again.table.recordCount(); ++p) {
        const RowId row = again.table.rowAt(p);
        const std::string* text = platform::originalText(again.table, row, scad::kDescrizione);
        whole += text && text->rfind("Ωmega", 0) == 0;
        if (p % 7 && !text) continue;
        again.table.moveToRow(row);
        again.table.edit();
        again.table.setPendingAmount(scad::kSaldo, 0.5);
        again.table.post();
        ++modified;
    }
    EXPECT_TRUE(again.shared->takeMessages().empty());
    EXPECT_EQ(again.shared->unsentChanges(), 0u);
    EXPECT_EQ(server->value(db, "SELECT count(*) FROM scaddata WHERE saldo = 0.5"), std::to_string(modified));
    EXPECT_GT(whole, 0u);
    EXPECT_EQ(server->value(db, "SELECT count(*) FROM scaddata WHERE descrizione LIKE 'Ωmega%'"), std::to_string(whole))
        << "the whole texts are left whole";
}

TEST_F(SnapshotStart, aSnapshotDamagedOfAnotherRegisterOrTooOldIsNotUsed)
{
    const struct {
        const char* name;
        std::function<void(const std::string& db, const std::string& path)> spoil;
    } cases[] = {
        {"a byte changed", [](const std::string&, const std::string& path) {
             std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(200);
             f.put('\x5a');
         }},
        {"cut short", [](const std::string&, const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 300), 0); }},
        {"empty", [](const std::string&, const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }},
        {"of another register", [](const std::string& db, const std::string&) {
             // Another database, its snapshot under the same program folder.
             const std::string other = server->newDatabase();
             Desktop d(server->conninfo(other), kA);
             ASSERT_TRUE(d.shared->open()) << d.shared->error();
             d.insert("Altro registro", 1);
             ASSERT_TRUE(d.shared->keepSnapshot());
             write(db, "INSERT INTO scaddata (descrizione) VALUES ('Dopo')");
         }},
        {"of a register emptied since", [](const std::string& db, const std::string&) {
             write(db, "TRUNCATE scaddata");
             write(db, "INSERT INTO scaddata (descrizione) VALUES ('Dopo')");
         }},
        {"older than the deletions kept", [](const std::string& db, const std::string&) {
             write(db, "DELETE FROM scaddata WHERE descrizione = 'Riga 3'");
             write(db, "UPDATE scad_register SET pruned_upto = (SELECT max(change_seq) FROM scad_deleted)");
             write(db, "DELETE FROM scad_deleted");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db = server->newDatabase();
        registerWithSnapshot(20);
        c.spoil(db, pg::SnapshotPath(kA));
        expectStartEqualsFullLoad(false);
    }
}

// The snapshot's reader on files that are not whole: never more rows than
// there are, never a crash, the table left empty.
TEST(SnapshotFile, aFileCutAtAnyByteIsRefusedAndLeavesTheTableEmpty)
{
    char name[] = "/tmp/scadsnapfile-XXXXXX";
    const std::string dir = ::mkdtemp(name);
    const std::string path = dir + "/s.bin";
    MemTable table(scad::scheduleFields());
    scad::setUpScheduleTable(table);
    table.open();
    for (int i = 0; i < 3; ++i) {
        table.append();
        table.setPendingText(scad::kDescrizione, "Riga " + std::to_string(i));
        table.setPendingAmount(scad::kImportoAttivo, i);
        table.post();
    }
    std::vector<std::int64_t> ids(table.recordCount() + 8, 5), versions(ids.size(), 1);
    const pg::RegisterMark mark{"registro", pg::kSchemaVersion, 42, 0};
    ASSERT_TRUE(pg::WriteSnapshot(path, table, ids, versions, {{table.rowAt(1), scad::kDescrizione, "Riga ł"}}, mark));
    std::ifstream in(path, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    MemTable read(scad::scheduleFields());
    scad::setUpScheduleTable(read);
    read.open();
    std::vector<std::int64_t> readIds, readVersions;
    std::vector<pg::OriginalText> texts;
    const auto kept = pg::ReadSnapshot(path, read, readIds, readVersions, texts);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->identity, "registro");
    EXPECT_EQ(kept->position, 42);
    EXPECT_EQ(read.recordCount(), 3u);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(read.textValue(texts[0].row, scad::kDescrizione), "Riga 1");

    for (std::size_t size = 0; size < whole.size(); ++size) {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(whole.data(), static_cast<std::streamsize>(size));
        MemTable t(scad::scheduleFields());
        scad::setUpScheduleTable(t);
        t.open();
        EXPECT_FALSE(pg::ReadSnapshot(path, t, readIds, readVersions, texts)) << size;
        EXPECT_EQ(t.recordCount(), 0u) << size;
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
