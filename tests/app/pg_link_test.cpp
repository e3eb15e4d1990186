// The shared register in the event loop, on a real PostgreSQL server: a row
// another desktop changes while "Confermi cancellazione scadenza ?" is up is
// not deleted by "Yes" (the delete carries the version the user was asked
// about and is refused as a modify would be); a server that stops answering
// while a change is confirmed never keeps the window from answering.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <thread>

#include "../data/server/pg_test_server.h"
#include "answer_modal.h"
#include "app/pg_link.h"
#include "data/server/pg_journal.h"
#include "data/server/pg_shared_register.h"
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

// Key presses posted to a field every 20 ms while the server is stopped
// (SIGSTOP) and a change is confirmed: each is answered within 200 ms; the
// register is out of connection after about 2 s, the change waits in the
// journal, and reaches the server once it answers again.
class KeyLatency : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && !posted.empty()) {
            slowest = std::max<qint64>(slowest, clock.elapsed() - posted.front());
            posted.pop_front();
            ++answered;
        }
        return QObject::eventFilter(watched, event);
    }
    QElapsedTimer clock;
    std::deque<qint64> posted;
    qint64 slowest = 0;
    int answered = 0;
};

TEST(PgLink, theWindowAnswersWhileAStoppedServerKeepsAConfirmedChangeWaiting)
{
    pgtest::Server server;
    if (!server.start()) GTEST_SKIP() << "no PostgreSQL server here: " << server.why();
    char home[] = "/tmp/scadpglink-XXXXXX";
    ASSERT_TRUE(::mkdtemp(home));
    ::setenv("XDG_DATA_HOME", home, 1);
    const std::string db = server.newDatabase();
    Desktop a(server.conninfo(db));
    ASSERT_TRUE(a.shared->open()) << a.shared->error();
    PgLink link(*a.shared);

    QLineEdit field;
    KeyLatency latency;
    latency.clock.start();
    field.installEventFilter(&latency);
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        latency.posted.push_back(latency.clock.elapsed());
        QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    });
    typing.start(20);

    ASSERT_TRUE(server.pause());
    // A window that froze would wait for the server for ever: it is woken
    // after 5.5 s whatever happens, and the wait shows as a slow key press.
    std::thread resumeAnyway([&server] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5500));
        server.resume();
    });
    struct Join {
        std::thread& t;
        ~Join() { t.join(); }
    } joinAnyway{resumeAnyway};
    QElapsedTimer since;
    qint64 offlineAfter = -1;
    QTimer::singleShot(0, [&] {
        since.start();
        a.table.append();  // "Conferma" of a new entry
        a.table.setPendingText(scad::kDescrizione, "Durante il blocco");
        a.table.setPendingAmount(scad::kImportoAttivo, 7);
        a.table.post();
    });
    while (latency.clock.elapsed() < 5000) {
        QTest::qWait(10);
        if (offlineAfter < 0 && since.isValid() && !a.shared->connected()) offlineAfter = since.elapsed();
    }
    RecordProperty("slowest_key_press_ms", static_cast<int>(latency.slowest));
    RecordProperty("out_of_connection_after_ms", static_cast<int>(offlineAfter));
    EXPECT_LT(latency.slowest, 200) << "ms the slowest key press waited";
    EXPECT_GT(latency.answered, 100);
    EXPECT_GE(offlineAfter, 1500);
    EXPECT_LE(offlineAfter, 3000) << "out of connection after about 2 s";
    EXPECT_EQ(pg::Journal("/scad/program/").pending().size(), 1u) << "the change waits in the journal";

    QElapsedTimer back;
    back.start();
    while ((!a.shared->connected() || a.shared->unsentChanges()) && back.elapsed() < 20000) QTest::qWait(20);
    EXPECT_EQ(server.value(db, "SELECT string_agg(descrizione, ',') FROM scaddata"), "Durante il blocco");
    EXPECT_LT(latency.slowest, 200) << "ms the slowest key press waited, the server back";
    std::system((std::string("rm -rf '") + home + "'").c_str());
}

} // namespace
