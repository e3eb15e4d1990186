// The import window: every entry and every file or invoice left out, the
// counts and sums, "Conferma" and "Esci" by mouse and keyboard, and tables
// a screen reader reads by their names.
#include "ui/import/import_window.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "answer_modal.h"
#include "platform/regional/regional_settings.h"
#include "ui/import/company_choice.h"

namespace {

using platform::makeDate;
using scad::invoice::ImportPlan;
using scad::invoice::PlannedEntry;
using scad::invoice::RegisterCheck;

PlannedEntry entry(int day, double amount, bool attivo, const char* source)
{
    PlannedEntry e;
    e.dueDate = makeDate(2026, 2, day);
    e.description = attivo ? "Bianchi S.p.A. - bonifico" : "Verdi Forniture S.r.l. - RiBa";
    e.documentNumber = attivo ? "12/2026" : "A-7";
    e.documentDate = makeDate(2026, 1, 15);
    e.documentTotal = 1220;
    e.amount = amount;
    e.attivo = attivo;
    e.source = source;
    return e;
}

struct Import {
    ImportPlan plan;
    RegisterCheck check;
};

// Two entries to enter (610 attivo and 1234.5 passivo, the latter marked toCheck) and one already
// present, plus two items left out: a file whose third field is true, shown later as "file
// rifiutato", and an invoice whose third field is false, counted as "fatture escluse". The plan
// also reports 5 files and 4 invoices read.
Import threeEntriesOneThere()
{
    Import i;
    i.check.toEnter = {entry(15, 610, true, "a.xml n. 12/2026"), entry(28, 1234.5, false, "b.xml.p7m n. A-7")};
    i.check.toEnter[1].toCheck = true;
    i.check.alreadyPresent = {entry(10, 99, false, "vecchia.xml n. 3")};
    // The plan's entries copy toEnter and then get the present one appended, so they hold all
    // three entries.
    i.plan.entries = i.check.toEnter;
    i.plan.entries.push_back(i.check.alreadyPresent[0]);
    i.plan.leftOut = {{"rotta.xml.p7m", "firma non valida: il file è stato alterato", true},
                      {"c.xml n. 9", "autofattura (TD17): nessun movimento tra le parti", false}};
    i.plan.filesRead = 5;
    i.plan.invoicesRead = 4;
    return i;
}

// The window as the user meets it: active, the keyboard in its first table.
QWidget* active(QWidget* modal)
{
    // Wait until the window is active so that key clicks reach it; fall back to the window itself
    // when nothing holds focus.
    modal->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
    return QApplication::focusWidget() ? QApplication::focusWidget() : modal;
}

// A missing item reads as an empty string, so an empty cell can be compared without a null
// dereference.
QString cell(QTableWidget* t, int row, int column) { return t->item(row, column) ? t->item(row, column)->text() : QString(); }

class ImportWindowTest : public ::testing::Test {
protected:
    // Italian regional settings make 1220 read "1.220,00" and 15 Feb 2026 read "15/02/2026", which
    // is what every expected string below assumes.
    ImportWindowTest() { platform::setCurrentRegional(platform::RegionalSettings::italian()); }
};

TEST_F(ImportWindowTest, listsEveryEntryAndEverythingLeftOutWithCountsAndSums)
{
    const Import i = threeEntriesOneThere();
    ImportWindow w(i.plan, i.check);
    // Only check.toEnter becomes rows. The eight columns are due date, description, number,
    // document date, total, amount, side and check mark, and the mark stays empty unless toCheck
    // is set.
    ASSERT_EQ(w.Entries->rowCount(), 2);
    const QStringList first = {"15/02/2026", "Bianchi S.p.A. - bonifico", "12/2026", "15/01/2026", "1.220,00", "610,00",
                               "attivo", ""};
    for (int c = 0; c < first.size(); ++c) EXPECT_EQ(cell(w.Entries, 0, c), first[c]) << c;
    EXPECT_EQ(cell(w.Entries, 1, 5), "1.234,50");
    EXPECT_EQ(cell(w.Entries, 1, 6), "passivo");
    EXPECT_EQ(cell(w.Entries, 1, 7), "da verificare");

    // Already-present entries come first, then plan.leftOut in order. Only the rejected file gets
    // the "file rifiutato: " prefix.
    ASSERT_EQ(w.LeftOut->rowCount(), 3);
    EXPECT_EQ(cell(w.LeftOut, 0, 0), "vecchia.xml n. 3");
    EXPECT_EQ(cell(w.LeftOut, 0, 1), "già presente nel registro");
    EXPECT_EQ(cell(w.LeftOut, 1, 1), "file rifiutato: firma non valida: il file è stato alterato");
    EXPECT_EQ(cell(w.LeftOut, 2, 1), "autofattura (TD17): nessun movimento tra le parti");

    // The sums are per side, 610,00 attivo and 1.234,50 passivo, counted over the two entries to
    // enter only.
    const QString summary = w.Summary->text();
    for (const char* part : {"File letti: 5", "fatture: 4", "scadenze da inserire: 2", "attivo 610,00",
                             "passivo 1.234,50", "già presenti: 1", "fatture escluse: 1", "file rifiutati: 1"})
        EXPECT_TRUE(summary.contains(QString::fromUtf8(part))) << part << " in " << summary.toStdString();
}

TEST_F(ImportWindowTest, aScreenReaderFindsTwoNamedTablesWithTheirHeaders)
{
    const Import i = threeEntriesOneThere();
    ImportWindow w(i.plan, i.check);
    w.show();
    // Both tables must expose a Table role, their given name, a row count equal to the widget's, a
    // first cell named like its text, and the header as the column description.
    for (auto [table, name] : {std::pair{w.Entries, "Scadenze da inserire"}, std::pair{w.LeftOut, "File e fatture non inseriti"}}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(table);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Table);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(name));
        QAccessibleTableInterface* t = a->tableInterface();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->rowCount(), table->rowCount());
        QAccessibleInterface* c = t->cellAt(0, 0);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->text(QAccessible::Name), cell(table, 0, 0));
        EXPECT_EQ(t->columnDescription(0), table->horizontalHeaderItem(0)->text());
    }
}

TEST_F(ImportWindowTest, returnConfirmsEscapeLeavesAndTabGoesRoundInOrder)
{
    const Import i = threeEntriesOneThere();
    {
        ImportWindow w(i.plan, i.check);
        // The callback runs on the window opened by exec(), so Return must accept and Escape must
        // reject.
        answerNextModal([](QWidget* m) { QTest::keyClick(active(m), Qt::Key_Return); });
        EXPECT_EQ(w.exec(), QDialog::Accepted);
    }
    {
        ImportWindow w(i.plan, i.check);
        answerNextModal([](QWidget* m) { QTest::keyClick(active(m), Qt::Key_Escape); });
        EXPECT_EQ(w.exec(), QDialog::Rejected);
    }
    {
        ImportWindow w(i.plan, i.check);
        std::vector<QWidget*> seen;
        answerNextModal([&seen](QWidget* m) {
            active(m);
            // Record the focus before each of five Tabs, starting from the window's first focus.
            // The explicit reject() ends exec() afterwards.
            for (int k = 0; k < 5; ++k) {
                seen.push_back(QApplication::focusWidget());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            static_cast<QDialog*>(m)->reject();
        });
        w.exec();
        EXPECT_EQ(seen, (std::vector<QWidget*>{w.Entries, w.LeftOut, w.Summary, w.BBConferma, w.BBEsci}));
    }
}

TEST_F(ImportWindowTest, withNothingToEnterOnlyEsciIsThereForReturn)
{
    Import i = threeEntriesOneThere();
    // check.toEnter is emptied while plan.entries still holds three, so the zero row count shows
    // the table follows the check. With Conferma disabled, Return falls to rejecting.
    i.check.toEnter.clear();
    ImportWindow w(i.plan, i.check);
    EXPECT_EQ(w.Entries->rowCount(), 0);
    EXPECT_FALSE(w.BBConferma->isEnabled());
    answerNextModal([](QWidget* m) { QTest::keyClick(active(m), Qt::Key_Return); });
    EXPECT_EQ(w.exec(), QDialog::Rejected);
}

TEST_F(ImportWindowTest, theFirstImportAsksWhichPartyIsTheCompany)
{
    // Two parties are listed. Down moves the choice from the first to the second and Return picks
    // it, so the answer is country code plus number, "IT" + "09876543210". Escape then yields no
    // company at all.
    const std::vector<scad::invoice::Party> parties = {{"IT", "01234567890", "", "Rossi S.r.l."},
                                                       {"IT", "09876543210", "", "Bianchi S.p.A."}};
    answerNextModal([](QWidget* m) {
        auto* box = static_cast<CompanyChoice*>(m);
        active(box);
        QTest::keyClick(box->Parties, Qt::Key_Down);
        QTest::keyClick(box->Parties, Qt::Key_Return);
    });
    EXPECT_EQ(AskOwnCompany(parties, nullptr), std::optional<std::string>("IT09876543210"));
    answerNextModal([](QWidget* m) { QTest::keyClick(active(m), Qt::Key_Escape); });
    EXPECT_EQ(AskOwnCompany(parties, nullptr), std::nullopt);
}

} // namespace
