// The shared register in the event loop, two desktops on a real PostgreSQL
// server: a row another desktop changes while "Confermi cancellazione
// scadenza ?" is up is not deleted by "Yes"; the delete carries the version
// the user was asked about and is refused as a modify would be.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "../data/pg_test_server.h"
#include "answer_modal.h"
#include "app/pg_link.h"
#include "data/pg_shared_register.h"
#include "data/scad_fields.h"
#include "platform/dataset/mem_table.h"
#include "platform/qt/app/message_boxes.h"

namespace {

using platform::MemTable;

struct Desktop {
    explicit Desktop(const std::string& conninfo) : table(scad::scheduleFields())
    {
        scad::setUpScheduleTable(table, scad::NewRows::WithInsertDefaults);
        table.open();
        shared = std::make_unique<pg::SharedRegister>(table, conninfo, "/scad/program/");
    }
    platform::RowId row(const std::string& description) const
    {
        for (std::size_t p = 0; p < table.recordCount(); ++p)
            if (table.textValue(table.rowAt(p), scad::kDescrizione) == description) return table.rowAt(p);
        return platform::kNoRow;
    }
    MemTable table;
    std::unique_ptr<pg::SharedRegister> shared;
};

TEST(PgLink, aDeleteIsRefusedWhenTheRowChangedWhileTheQuestionWasUp)
{
    pgtest::Server server;
    if (!server.start()) GTEST_SKIP() << "no PostgreSQL server here: " << server.why();
    char home[] = "/tmp/scadpglink-XXXXXX";
    ASSERT_TRUE(::mkdtemp(home));
    ::setenv("XDG_DATA_HOME", home, 1);
    const std::string db = server.newDatabase();

    Desktop a(server.conninfo(db)), b(server.conninfo(db));
    ASSERT_TRUE(a.shared->open()) << a.shared->error();
    ASSERT_TRUE(b.shared->open()) << b.shared->error();
    PgLink link(*a.shared);
    a.table.append();
    a.table.setPendingText(scad::kDescrizione, "Telefono");
    a.table.setPendingAmount(scad::kImportoAttivo, 50);
    a.table.post();
    QElapsedTimer waited;
    waited.start();
    while (a.shared->unsentChanges() && waited.elapsed() < 10000) QTest::qWait(10);
    ASSERT_EQ(server.value(db, "SELECT importo_attivo FROM scaddata"), "50");

    // B's row is read from the server, then changed there while A's
    // question is up; A's event loop runs meanwhile.
    for (int i = 0; i < 300 && b.row("Telefono") == platform::kNoRow; ++i) {
        QTest::qWait(10);
        b.shared->readNotices();
        b.shared->applyRemoteChanges();
    }
    ASSERT_NE(b.row("Telefono"), platform::kNoRow);
    answerNextModal([&](QWidget* modal) {
        b.table.moveToRow(b.row("Telefono"));
        b.table.edit();
        b.table.setPendingAmount(scad::kImportoAttivo, 60);
        b.table.post();
        QTest::qWait(1000);  // A hears of it
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        box->button(QMessageBox::Yes)->click();
    });
    QString refusal;
    const bool yes = platform::qt::askConfirmation(nullptr, QStringLiteral("Confermi cancellazione scadenza ?"));
    ASSERT_TRUE(yes);
    EXPECT_EQ(a.table.amountValue(a.row("Telefono"), scad::kImportoAttivo), 50) << "the row as the user was asked about it";
    answerNextModal([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) refusal = box->text();
        modal->close();
    });
    a.table.moveToRow(a.row("Telefono"));
    a.table.deleteCurrent();
    waited.restart();
    while ((refusal.isEmpty() || a.row("Telefono") == platform::kNoRow) && waited.elapsed() < 10000) QTest::qWait(10);
    EXPECT_TRUE(refusal.contains(QStringLiteral("nel frattempo un'altra postazione l'ha modificata"))) << refusal.toStdString();
    EXPECT_EQ(server.value(db, "SELECT importo_attivo FROM scaddata"), "60") << "the other desktop's change stays";
    ASSERT_NE(a.row("Telefono"), platform::kNoRow) << "the row comes back as it now is";
    EXPECT_EQ(a.table.amountValue(a.row("Telefono"), scad::kImportoAttivo), 60);
    std::system((std::string("rm -rf '") + home + "'").c_str());
}

} // namespace
