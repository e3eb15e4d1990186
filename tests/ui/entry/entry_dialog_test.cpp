// The entry dialog driven through its widgets, on the real schedule table of
// the data module: the checks, the continuous insert series, modify, the ways
// out, the Insert key, and the main window's commands around it.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "data/data_module.h"
#include "data/scad_fields.h"
#include "platform/qt/controls/calculator_edit.h"
#include "platform/qt/controls/date_edit.h"
#include "platform/qt/grid/grid_widget.h"
#include "platform/qt/controls/db_edit.h"
#include "platform/qt/controls/panel.h"
#include "platform/regional/amount_range.h"
#include "ui/entry/entry_dialog.h"
#include "ui/main/main_window.h"

namespace {

using platform::MemTable;
using platform::TableState;

// Answers every message box that opens while it lives with a click on its
// only button, the way a person would, and keeps what the boxes said.
class MessageBoxAnswerer {
public:
    // Polls every 5 ms for a message box. A timer fires only while an event loop runs, so a box is
    // answered from inside its own modal loop. The first button is clicked whatever its role, and
    // `buttonCounts` lets a test check that it was the only one.
    MessageBoxAnswerer()
    {
        // Short enough that a box is answered soon after it opens, so the loops nested in a click
        // return quickly.
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            // The text is kept before the click closes the box; `texts` and `buttonCounts` grow
            // together, index for index.
            texts.append(box->text());
            QAbstractButton* ok = box->buttons().value(0);
            buttonCounts.append(box->buttons().size());
            if (ok) QTest::mouseClick(ok, Qt::LeftButton);
        });
        // Runs from construction on. The lambda uses `this`, and the timer is a member, so the
        // polling ends with the object.
        timer_.start();
    }
    QStringList texts;
    QList<qsizetype> buttonCounts;

private:
    QTimer timer_;
};

// Each test gets its own data module, main window and entry dialog over the schedule table
// `DM1->ScadData`, with today pinned and Italian text forms.
class EntryDialogTest : public ::testing::Test {
protected:
    // The Italian forms make "12,5" and "05/03/2030" parse. The pinned day is where the insert
    // default due date "05/03/2030" comes from. The data module comes first, as `table()` reaches
    // it through `DM1`.
    void SetUp() override
    {
        platform::setCurrentRegional(platform::RegionalSettings::italian());
        platform::pinLocalNow(platform::LocalDateTime{2030, 3, 5, 10, 20, 30});
        dm_ = std::make_unique<TDM1>();
        // Start from an empty register whatever file lies beside the test.
        table().close();
        table().open();
        main_ = std::make_unique<TFFMAIN>();
        dialog_ = std::make_unique<TFMFSCAD>();
    }
    // Tears down in reverse order, the dialog first. The pin is released so later tests see the
    // real clock.
    void TearDown() override
    {
        dialog_.reset();
        main_.reset();
        table().close();  // nothing to write at the end
        dm_.reset();
        platform::pinLocalNow(std::nullopt);
    }

    // Goes through the global `DM1`, not `dm_`, so static helpers can use it too.
    static MemTable& table() { return DM1->ScadData; }
    TFMFSCAD& dlg() { return *dialog_; }

    // Runs `open` (which shows the dialog modally) with `script` playing
    // inside the dialog's event loop. A script that leaves the dialog open
    // is a failure; the dialog is then closed so the test goes on.
    void whileOpen(const std::function<void()>& open, const std::function<void()>& script)
    {
        // Set only when the script has run to its end; the check after `open()` reports a script
        // that never started.
        bool ran = false;
        // Starts once the dialog is the top modal window (a box it opened
        // on showing has been answered).
        QTimer start;
        // The timer fires only inside the loop that `open()` runs, so the script plays within the
        // modal dialog.
        start.setInterval(5);
        QObject::connect(&start, &QTimer::timeout, [&] {
            if (!dialog_->isVisible() || QApplication::activeModalWidget() != dialog_.get()) return;
            // Stopped before the script, because the script spins nested loops (message boxes,
            // waits) in which the timer would fire again and start a second script.
            start.stop();
            // Keys and focus act only in the active window, and the offscreen platform activates
            // nothing by itself.
            QApplication::setActiveWindow(dialog_.get());
            script();
            ran = true;
            if (dialog_->isVisible()) {
                ADD_FAILURE() << "the script left the dialog open";
                // Ending the modal loop lets `open()` return, so the next case can run.
                dialog_->reject();
            }
        });
        // Started before `open()`, which blocks until the dialog closes.
        start.start();
        open();
        EXPECT_TRUE(ran);
    }
    void whileInserting(const std::function<void()>& script)
    {
        // The main window's insert command, which opens the dialog in insert mode.
        whileOpen([this] { main_->BBInserisciClick(); }, script);
    }
    void whileModifying(const std::function<void()>& script)
    {
        // The main window's modify command, on the table's current row.
        whileOpen([this] { main_->BBModificaClick(); }, script);
    }

    // Types `text` over the whole content of `edit`, as a person would after
    // clicking into it; the focus stays there.
    static void typeInto(QLineEdit* edit, const QString& text)
    {
        // Activation first, since `setFocus` and key events reach only the active window. The
        // selection makes the first key replace the old text.
        activate(edit);
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        // With nothing to type, Backspace removes the selected text, leaving the field empty.
        if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
        for (QChar c : text) {
            // ASCII characters go as real key presses. Others, such as "à" in "àèìòù", have no key
            // code and are sent as key events carrying only the text.
            if (c.unicode() < 128)
                QTest::keyClick(edit, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    static void click(QPushButton* button)
    {
        // After a message box has closed, the dialog may no longer be active, and a click would
        // then miss the focus change a person gets.
        activate(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The window manager gives the dialog back its activation when a box
    // over it closes; the offscreen platform leaves that to us.
    static void activate(QWidget* w)
    {
        if (QApplication::activeWindow() != w->window()) QApplication::setActiveWindow(w->window());
    }
    // Who has the focus, once the dialog is active again.
    std::string focusName()
    {
        activate(dialog_.get());
        QWidget* focused = QApplication::focusWidget();
        return focused ? focused->objectName().toStdString() : std::string("<none>");
    }

    // Stores a row through the table alone, for a register to start from.
    static void addRow(int year, int month, int day, const std::string& description, double attivo)
    {
        // Goes around the dialog and its checks: fields not set stay without a value, and the row
        // lands at its due-date place in table order.
        table().append();
        table().field(scad::kDScadenza).setAsDate(platform::makeDate(year, month, day));
        table().field(scad::kDescrizione).setAsString(description);
        table().field(scad::kImportoAttivo).setAsAmount(attivo);
        table().post();
    }
    // A on the 1st, B on the 5th, C on the 9th of March 2030.
    static void addRowsABC()
    {
        // Positions 0, 1 and 2 follow the due dates; the tests rely on that order.
        addRow(2030, 3, 1, "A", 1);
        addRow(2030, 3, 5, "B", 1);
        addRow(2030, 3, 9, "C", 1);
    }
    static std::string description(std::size_t position)
    {
        // By position in table order, which follows the due date.
        return std::string(table().textValue(table().rowAt(position), scad::kDescrizione));
    }
    static std::string currentDescription()
    {
        return table().currentRow() == platform::kNoRow
                   ? std::string("<none>")
                   : std::string(table().textValue(table().currentRow(), scad::kDescrizione));
    }

    // Declared in construction order, so the members' own destruction would also go in reverse.
    std::unique_ptr<TDM1> dm_;
    std::unique_ptr<TFFMAIN> main_;
    std::unique_ptr<TFMFSCAD> dialog_;
};

struct CheckCase {
    const char* name;
    const char* date;     // typed into the due date; nullptr: left as it is
    // Typed into the receivable; nullptr leaves the insert default.
    const char* attivo;
    const char* passivo;
    // Typed into `DBEdit12`, the settled flag; nullptr leaves its default blank.
    const char* flag;
    const char* message;  // nullptr: the row is stored
    const char* focus;    // the control that has the focus after the box
};

// Compared word for word with the box's text.
constexpr const char* kFlagMessage = "Valore in (S)aldata errato !!! [S=Saldata \"\"=Sospesa]";

// The cases order the checks as due date, amounts, flag, with the last one failing reported. Only
// "S", "s", "" and " " pass as flags, and any nonzero amount passes, even a negative one. After a
// stored row the focus is back on the due date for the next entry.
constexpr CheckCase kCheckCases[] = {
    {"nothing typed", nullptr, nullptr, nullptr, nullptr, "Nessun importo inserito !!!", "EditImporto_Attivo"},
    {"all three wrong: the flag wins", "", "0", "0", "X", kFlagMessage, "DBEdit12"},
    {"date and amounts wrong: the amounts win", "", "0", "0", " ", "Nessun importo inserito !!!",
     "EditImporto_Attivo"},
    {"only the date wrong", "", "10", nullptr, nullptr, "Data scadenza errata !!!", "EditD_Scadenza"},
    {"cleared amounts count as zero", nullptr, "", "", nullptr, "Nessun importo inserito !!!",
     "EditImporto_Attivo"},
    {"flag N", nullptr, "10", nullptr, "N", kFlagMessage, "DBEdit12"},
    {"flag SS", nullptr, "10", nullptr, "SS", kFlagMessage, "DBEdit12"},
    {"flag of two blanks", nullptr, "10", nullptr, "  ", kFlagMessage, "DBEdit12"},
    {"flag S", nullptr, "10", nullptr, "S", nullptr, "EditD_Scadenza"},
    {"flag typed as lower-case s", nullptr, "10", nullptr, "s", nullptr, "EditD_Scadenza"},
    {"flag empty", nullptr, "10", nullptr, "", nullptr, "EditD_Scadenza"},
    {"flag one blank", nullptr, "10", nullptr, " ", nullptr, "EditD_Scadenza"},
    {"a tiny receivable passes", nullptr, "0,001", "0", nullptr, nullptr, "EditD_Scadenza"},
    {"only a payable passes", nullptr, "0", "30", nullptr, nullptr, "EditD_Scadenza"},
    {"a negative receivable passes", nullptr, "-5", nullptr, nullptr, nullptr, "EditD_Scadenza"},
    {"a short typed date is completed", "5/3", "10", nullptr, nullptr, nullptr, "EditD_Scadenza"},
};

TEST_F(EntryDialogTest, checksReportTheLastFailingRuleAndFocusItsField)
{
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(c.name);
        // A fresh, empty register for each case, so the row count belongs to this case alone.
        table().close();
        table().open();
        // Made per case, before the dialog opens, so its texts hold only this case's boxes.
        MessageBoxAnswerer answerer;
        whileInserting([&] {
            if (c.date) typeInto(dlg().EditD_Scadenza, QString::fromUtf8(c.date));
            if (c.attivo) typeInto(dlg().EditImporto_Attivo, QString::fromUtf8(c.attivo));
            if (c.passivo) typeInto(dlg().EditImporto_Passivo, QString::fromUtf8(c.passivo));
            if (c.flag) typeInto(dlg().DBEdit12, QString::fromUtf8(c.flag));
            // The box, if any, is answered inside this click's nested loop; once the click
            // returns, the focus shows where the program put it.
            click(dlg().BBInserisci);
            EXPECT_EQ(focusName(), c.focus);
            // Insert mode stays open both after a failed check and after a stored row, which
            // starts the next one.
            EXPECT_TRUE(dlg().isVisible());
            // Esci drops the pending row, whether it is the failed one or the fresh blank one.
            click(dlg().BBEsci);
        });
        if (c.message) {
            ASSERT_EQ(answerer.texts.size(), 1);
            EXPECT_EQ(answerer.texts[0].toStdString(), c.message);
            EXPECT_EQ(answerer.buttonCounts[0], 1);
            EXPECT_EQ(table().recordCount(), 0u) << "nothing is stored after a failed check";
        } else {
            EXPECT_TRUE(answerer.texts.isEmpty()) << answerer.texts.join("|").toStdString();
            // Only the confirmed row; the blank row that followed it went with Esci.
            EXPECT_EQ(table().recordCount(), 1u);
        }
        EXPECT_EQ(table().state(), TableState::Browse);
    }
}

TEST_F(EntryDialogTest, aFailedCheckKeepsEverythingTyped)
{
    MessageBoxAnswerer answerer;
    whileInserting([&] {
        typeInto(dlg().EditDescrizione, "affitto");
        typeInto(dlg().DBEdit12, "X");
        typeInto(dlg().EditImporto_Attivo, "12,5");
        click(dlg().BBInserisci);
        // A failed check leaves the row unposted: the table is still inserting, and what was typed
        // is already in its fields.
        EXPECT_EQ(table().state(), TableState::Insert);
        // Typed in lower case, kept in capitals.
        EXPECT_EQ(table().field(scad::kDescrizione).asString(), "AFFITTO");
        EXPECT_EQ(table().field(scad::kImportoAttivo).asAmount(), 12.5);
        EXPECT_EQ(dlg().DBEdit12->text(), "X");
        // Corrected, the same row goes in.
        typeInto(dlg().DBEdit12, "S");
        click(dlg().BBInserisci);
        click(dlg().BBEsci);
    });
    // A single box: the corrected second Conferma stored the row silently.
    EXPECT_EQ(answerer.texts, QStringList{kFlagMessage});
    ASSERT_EQ(table().recordCount(), 1u);
    EXPECT_EQ(description(0), "AFFITTO");
    // The flag field `DBEdit12` writes `kTInserimento`.
    EXPECT_EQ(table().textValue(table().rowAt(0), scad::kTInserimento), "S");
}

TEST_F(EntryDialogTest, continuousInsertKeepsConfirmedRowsAndDropsTheLastBlankOne)
{
    whileInserting([&] {
        EXPECT_EQ(focusName(), "EditD_Scadenza");
        typeInto(dlg().EditD_Scadenza, "10/03/2030");
        typeInto(dlg().EditDescrizione, "prima");
        typeInto(dlg().EditImporto_Attivo, "100");
        typeInto(dlg().EditImporto_Passivo, "30");
        // First row: 100 receivable and 30 payable, so its balance is 100 − 30 = 70.
        click(dlg().BBInserisci);

        // A fresh row with the insert defaults, the focus on the due date.
        EXPECT_TRUE(dlg().isVisible());
        EXPECT_EQ(table().state(), TableState::Insert);
        EXPECT_EQ(focusName(), "EditD_Scadenza");
        // The fresh row's due date is the pinned today, 5 March 2030.
        EXPECT_EQ(dlg().EditD_Scadenza->text(), "05/03/2030");
        EXPECT_EQ(dlg().EditDescrizione->text(), "");
        EXPECT_EQ(dlg().EditData_Documento->text(), "01/01/1900");
        EXPECT_EQ(dlg().EditImporto_Attivo->text(), "0,00");
        EXPECT_EQ(dlg().EditImporto_Passivo->text(), "0,00");
        EXPECT_EQ(dlg().EditT_Documento->text(), "0,00");
        // The flag's default is a single blank, one of the accepted values.
        EXPECT_EQ(dlg().DBEdit12->text(), " ");

        // Earlier than the first row's 10/03, so this row is placed before it.
        typeInto(dlg().EditD_Scadenza, "01/03/2030");
        typeInto(dlg().EditDescrizione, "seconda");
        typeInto(dlg().EditT_Documento, "");  // a cleared total is stored as 0
        // The receivable stays at its default 0,00, so the balance is 0 − 30 = −30.
        typeInto(dlg().EditImporto_Passivo, "30");
        click(dlg().BBInserisci);

        // Typed but never confirmed: Esci drops it, and the register keeps two rows.
        typeInto(dlg().EditDescrizione, "mai confermata");
        click(dlg().BBEsci);
    });
    EXPECT_EQ(table().state(), TableState::Browse);
    ASSERT_EQ(table().recordCount(), 2u);
    // Ordered by due date, 01/03 before 10/03, not by the order of entry.
    EXPECT_EQ(description(0), "SECONDA");
    EXPECT_EQ(description(1), "PRIMA");
    const platform::RowId seconda = table().rowAt(0), prima = table().rowAt(1);
    EXPECT_EQ(table().amountValue(prima, scad::kSaldo), 70);
    EXPECT_EQ(table().amountValue(seconda, scad::kSaldo), -30);
    EXPECT_FALSE(table().isNull(seconda, scad::kTDocumento));
    EXPECT_EQ(table().amountValue(seconda, scad::kTDocumento), 0);
    // No bookmark on an empty register: the last row of the table is current.
    EXPECT_EQ(currentDescription(), "PRIMA");
}

TEST_F(EntryDialogTest, insertReturnsToTheRowCurrentBefore)
{
    addRowsABC();
    // B, at position 1, is current before the dialog opens.
    table().moveTo(1);
    whileInserting([&] {
        // One row after all the others and one between A and B; neither becomes current
        // afterwards.
        for (const char* date : {"20/03/2030", "02/03/2030"}) {
            typeInto(dlg().EditD_Scadenza, date);
            typeInto(dlg().EditImporto_Attivo, "7");
            click(dlg().BBInserisci);
        }
        click(dlg().BBEsci);
    });
    EXPECT_EQ(table().recordCount(), 5u);
    // The row current before the insert, not the last one stored.
    EXPECT_EQ(currentDescription(), "B");
}

TEST_F(EntryDialogTest, modifyMovingTheDueDateKeepsTheRowCurrent)
{
    addRowsABC();
    // A, due on the 1st, is the row to modify.
    table().moveTo(0);
    whileModifying([&] {
        // Modify edits the current row in place rather than appending.
        EXPECT_EQ(table().state(), TableState::Edit);
        EXPECT_EQ(dlg().EditDescrizione->text(), "A");
        // A moves past C (9th) to position 2.
        typeInto(dlg().EditD_Scadenza, "20/03/2030");
        // The receivable 1 stays, so the balance becomes 1 − 0,5 = 0.5.
        typeInto(dlg().EditImporto_Passivo, "0,5");
        click(dlg().BBInserisci);
        EXPECT_FALSE(dlg().isVisible()) << "a confirmed modify closes the dialog";
    });
    // A confirmed modify ends the dialog as accepted; leaving ends it rejected (see below).
    EXPECT_EQ(dlg().result(), QDialog::Accepted);
    EXPECT_EQ(table().state(), TableState::Browse);
    EXPECT_EQ(description(2), "A");
    EXPECT_EQ(currentDescription(), "A");
    EXPECT_EQ(table().currentPosition(), 2u);
    EXPECT_EQ(table().amountValue(table().currentRow(), scad::kSaldo), 0.5);
}

TEST_F(EntryDialogTest, modifyOnAnEmptyRegisterDoesNothing)
{
    bool opened = false;
    // Runs at the first event loop, which would be the dialog's own if it opened; otherwise
    // `processEvents` below runs it with the dialog hidden.
    QTimer::singleShot(0, [&] { opened = dlg().isVisible(); });
    main_->BBModificaClick();
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(table().recordCount(), 0u);
}

// Esci and the close box, in both modes: nothing pending is kept.
TEST_F(EntryDialogTest, leavingCancelsWhateverIsPending)
{
    // Two ways to leave, each tried in insert and then in modify mode.
    const std::function<void(TFMFSCAD&)> ways[] = {
        [](TFMFSCAD& d) { QTest::mouseClick(d.BBEsci, Qt::LeftButton); },
        [](TFMFSCAD& d) { d.close(); },  // what the close box and Alt+F4 do
    };
    for (const auto& leave : ways) {
        table().close();
        table().open();
        // A fresh register of two rows, A and C, for each way of leaving.
        addRow(2030, 3, 1, "A", 1);
        addRow(2030, 3, 9, "C", 1);
        // A is current, so modify below works on it.
        table().moveTo(0);

        whileInserting([&] {
            typeInto(dlg().EditDescrizione, "non salvata");
            typeInto(dlg().EditImporto_Attivo, "3");
            leave(dlg());
        });
        EXPECT_EQ(dlg().result(), QDialog::Rejected);
        EXPECT_EQ(table().state(), TableState::Browse);
        EXPECT_EQ(table().recordCount(), 2u);
        // The insert left behind nothing, not even a change of current row.
        EXPECT_EQ(currentDescription(), "A");

        whileModifying([&] {
            typeInto(dlg().EditDescrizione, "cambiata");
            // Kept, this date would move A after C; position 0 below shows that it was not kept.
            typeInto(dlg().EditD_Scadenza, "30/03/2030");
            typeInto(dlg().EditImporto_Attivo, "99");
            leave(dlg());
        });
        EXPECT_EQ(dlg().result(), QDialog::Rejected);
        EXPECT_EQ(table().state(), TableState::Browse);
        EXPECT_EQ(description(0), "A");
        EXPECT_EQ(table().amountValue(table().rowAt(0), scad::kImportoAttivo), 1);
        // Every typed change is undone: the description, the receivable and the due date as stored
        // before.
        EXPECT_EQ(table().dateValue(table().rowAt(0), scad::kDScadenza), platform::makeDate(2030, 3, 1));
        EXPECT_EQ(currentDescription(), "A");
    }
}

TEST_F(EntryDialogTest, insertKeyConfirmsOnlyInDescriptionAndDocumentNumber)
{
    struct KeyCase {
        const char* edit;
        Qt::KeyboardModifiers modifiers;
        bool confirms;
    };
    // The Insert key confirms in the description and the document number, with or without Shift or
    // Ctrl; in every other field it stores nothing.
    const KeyCase cases[] = {
        {"EditDescrizione", Qt::NoModifier, true},     {"EditDescrizione", Qt::ShiftModifier, true},
        {"EditN_Documento", Qt::ControlModifier, true}, {"EditN_Documento", Qt::NoModifier, true},
        {"EditD_Scadenza", Qt::NoModifier, false},     {"EditData_Documento", Qt::NoModifier, false},
        {"EditT_Documento", Qt::NoModifier, false},    {"EditImporto_Attivo", Qt::NoModifier, false},
        {"EditImporto_Passivo", Qt::NoModifier, false}, {"DBEdit12", Qt::NoModifier, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " modifiers " + std::to_string(int(c.modifiers)));
        table().close();
        table().open();
        whileInserting([&] {
            // A receivable, so the checks pass and a confirm stores exactly one row.
            typeInto(dlg().EditImporto_Attivo, "5");
            auto* edit = dlg().findChild<QLineEdit*>(c.edit);
            edit->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(edit, Qt::Key_Insert, c.modifiers);
            EXPECT_EQ(table().recordCount(), c.confirms ? 1u : 0u);
            // Insert mode stays open after a confirm, so the dialog is visible in every case.
            EXPECT_TRUE(dlg().isVisible());
            click(dlg().BBEsci);
        });
    }
}

struct AmountCase {
    const char* name;
    const char* field;
    const char* typed;
    bool refused;  // with the range message, the focus kept in the field
    // The value expected in the field once stored; unused when refused.
    double stored;
};

// An amount beyond what the data file writes and reads back exactly would
// cost the register its tail at the next start.
constexpr AmountCase kAmountCases[] = {
    {"the largest receivable", "EditImporto_Attivo", "999999999999,99", false, 999999999999.99},
    {"the largest negative payable", "EditImporto_Passivo", "-999999999999,99", false, -999999999999.99},
    {"the largest document total", "EditT_Documento", "-999999999999,99", false, -999999999999.99},
    {"a cent beyond", "EditImporto_Attivo", "1000000000000", true, 0},
    {"a hundred and twenty-two zeros", "EditImporto_Attivo", "1e122", true, 0},
    {"the largest double's neighbourhood", "EditImporto_Attivo", "1e308", true, 0},
    {"and its negative as payable", "EditImporto_Passivo", "-1e308", true, 0},
    {"a document total too", "EditT_Documento", "1,5E20", true, 0},
};

TEST_F(EntryDialogTest, amountsTheRegisterCannotKeepAreRefusedInTheirField)
{
    for (const AmountCase& c : kAmountCases) {
        SCOPED_TRACE(c.name);
        table().close();
        table().open();
        MessageBoxAnswerer answerer;
        whileInserting([&] {
            auto* edit = dlg().findChild<QLineEdit*>(c.field);
            ASSERT_TRUE(edit);
            // The check of the amounts at Conferma needs a receivable; for the receivable's own
            // field the typed value serves.
            if (edit != dlg().EditImporto_Attivo) typeInto(dlg().EditImporto_Attivo, "1");
            typeInto(edit, c.typed);
            // Leaving the field is what runs its range check; with the range ±999999999999,99,
            // "1000000000000" is one cent beyond.
            QTest::keyClick(edit, Qt::Key_Tab);
            // Waited for only where a message is due; the check below tells the rest.
            (void)QTest::qWaitFor([&] { return !answerer.texts.isEmpty(); }, c.refused ? 3000 : 50);
            if (c.refused) {
                ASSERT_EQ(answerer.texts.size(), 1);
                EXPECT_EQ(answerer.texts[0].toStdString(), platform::amountRangeMessage());
                EXPECT_EQ(focusName(), c.field);
                EXPECT_EQ(edit->text(), c.typed) << "the typing is kept";
            } else {
                EXPECT_TRUE(answerer.texts.isEmpty()) << answerer.texts.join("|").toStdString();
                // An accepted amount is stored, so its value can be read back below.
                click(dlg().BBInserisci);
            }
            click(dlg().BBEsci);
        });
        if (c.refused) {
            // Gives a box that would follow Esci time to show.
            QTest::qWait(50);
            EXPECT_EQ(answerer.texts.size(), 1) << "Esci leaves without a second word";
            EXPECT_EQ(table().recordCount(), 0u);
        } else {
            ASSERT_EQ(table().recordCount(), 1u);
            // Maps the control's name to the field it writes.
            const int field = std::string(c.field) == "EditImporto_Attivo"    ? scad::kImportoAttivo
                              : std::string(c.field) == "EditImporto_Passivo" ? scad::kImportoPassivo
                                                                              : scad::kTDocumento;
            // Compared exactly: the typed text and the literal make the same double.
            EXPECT_EQ(table().amountValue(table().rowAt(0), field), c.stored);
        }
    }
}

TEST_F(EntryDialogTest, enterAndEscPressNoButton)
{
    whileInserting([&] {
        typeInto(dlg().EditImporto_Attivo, "5");
        // Return, Enter and Esc on a field and on both buttons; neither button is a default one
        // (see the layout test), and Esc does not leave.
        for (QWidget* w : {static_cast<QWidget*>(dlg().EditDescrizione), static_cast<QWidget*>(dlg().BBEsci),
                           static_cast<QWidget*>(dlg().BBInserisci)}) {
            w->setFocus(Qt::TabFocusReason);
            QTest::keyClick(w, Qt::Key_Return);
            QTest::keyClick(w, Qt::Key_Enter);
            QTest::keyClick(w, Qt::Key_Escape);
        }
        EXPECT_TRUE(dlg().isVisible());
        // Not even Return on Conferma stored the row.
        EXPECT_EQ(table().recordCount(), 0u);
        click(dlg().BBEsci);
    });
}

TEST_F(EntryDialogTest, theFocusedControlIsKeptBetweenOpenings)
{
    // A row, so modify opens at all.
    addRow(2030, 3, 1, "A", 1);
    whileModifying([&] {
        // At the very first opening no field has the focus; Tab goes to the due date.
        EXPECT_EQ(focusName(), "Panel2");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(focusName(), "EditD_Scadenza");
        // The click on Esci that follows takes the focus itself, so Esci is what the next opening
        // restores.
        dlg().EditImporto_Passivo->setFocus(Qt::MouseFocusReason);
        click(dlg().BBEsci);
    });
    whileModifying([&] {
        EXPECT_EQ(focusName(), "BBEsci");
        // Closed without a click, so the payable keeps the focus for the third opening.
        dlg().EditImporto_Passivo->setFocus(Qt::MouseFocusReason);
        dlg().close();
    });
    whileModifying([&] {
        EXPECT_EQ(focusName(), "EditImporto_Passivo");
        click(dlg().BBEsci);
    });
}

TEST_F(EntryDialogTest, aRowThatCannotBeEditedIsReportedAndLeftAlone)
{
    addRow(2030, 3, 1, "A", 1);
    table().close();  // refuses to edit
    MessageBoxAnswerer answerer;
    // Opens modify straight on the dialog, with the table closed under it.
    whileOpen([&] { dlg().ApriModifica(); }, [&] {
        EXPECT_TRUE(dlg().isVisible());
        // The fields turn read-only when the row cannot be edited.
        EXPECT_TRUE(dlg().EditDescrizione->isReadOnly());
        click(dlg().BBInserisci);  // nothing to store: the checks speak, the dialog stays
        EXPECT_TRUE(dlg().isVisible());
        click(dlg().BBEsci);
    });
    ASSERT_FALSE(answerer.texts.isEmpty());
    // The first box is the report; the checks' boxes from Conferma come after it.
    EXPECT_EQ(answerer.texts[0], "Riga non disponibile !");
}

TEST_F(EntryDialogTest, typedLettersBecomeCapitalsWithinTheFieldWidth)
{
    whileInserting([&] {
        // 80 letters typed, 75 kept: the description field's width.
        typeInto(dlg().EditDescrizione, QString(80, QChar('a')));
        EXPECT_EQ(dlg().EditDescrizione->text(), QString(75, QChar('A')));
        typeInto(dlg().EditN_Documento, QString::fromUtf8("fattura àèìòù ß n. 123456"));
        // Accented letters take capitals and ß is expected unchanged. The cut at 20 leaves
        // "FATTURA ÀÈÌÒÙ ß N. 1" (8 + 6 + 2 + 3 + 1 characters).
        EXPECT_EQ(dlg().EditN_Documento->text(), QString::fromUtf8("FATTURA ÀÈÌÒÙ ß N. 123456").left(20));
        click(dlg().BBEsci);
    });
}

} // namespace

namespace {

// The dialog's look, control by control, as its layout gives it.
TEST_F(EntryDialogTest, layoutMatchesTheDesign)
{
    EXPECT_EQ(dlg().windowTitle(), "INSERIMENTO/MODIFICA SCADENZA");
    EXPECT_EQ(dlg().size(), QSize(643, 205));
    // The panel fills the whole client area, and the other controls lie inside it.
    EXPECT_EQ(dlg().Panel2->geometry(), QRect(0, 0, 643, 205));

    struct Place {
        const char* name;
        QRect rect;      // in the dialog's client area; empty size: sized by its text
        // 0 skips the font checks.
        int pixelSize;
        bool bold;
        // nullptr skips the caption check.
        const char* caption;
    };
    // `Panel4` overhangs both edges of the 643-wide dialog. The labels' trailing blanks are part
    // of their captions.
    const Place places[] = {
        {"EditD_Scadenza", {104, 16, 105, 22}, 11, false, nullptr},
        {"EditDescrizione", {104, 48, 529, 23}, 12, false, nullptr},
        {"EditN_Documento", {8, 104, 97, 23}, 12, false, nullptr},
        {"EditData_Documento", {112, 104, 105, 22}, 11, false, nullptr},
        {"EditT_Documento", {216, 104, 113, 22}, 11, false, nullptr},
        {"EditImporto_Attivo", {336, 104, 113, 22}, 11, false, nullptr},
        {"EditImporto_Passivo", {448, 104, 113, 22}, 11, false, nullptr},
        {"DBEdit12", {592, 104, 17, 23}, 12, false, nullptr},
        {"Panel4", {-16, 144, 665, 9}, 0, false, nullptr},
        {"BBInserisci", {352, 160, 121, 33}, 15, false, "Conferma"},
        {"BBEsci", {480, 160, 121, 33}, 15, false, "Esci"},
        {"Label4", {8, 16, 0, 0}, 12, false, "Data Scadenza"},
        {"Label7", {8, 56, 0, 0}, 12, false, "Descrizione"},
        {"Label11", {8, 85, 0, 0}, 12, false, "Num.Doc."},
        {"Label12", {112, 85, 0, 0}, 12, false, "Data Doc."},
        {"Label13", {224, 85, 0, 0}, 12, false, "Tot.Doc."},
        {"Label14", {337, 85, 112, 16}, 13, true, "ATTIVO    "},
        {"Label15", {449, 85, 0, 0}, 13, true, "PASSIVO  "},
        {"Label16", {568, 85, 0, 0}, 12, false, "(S)aldata"},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        auto* w = dlg().findChild<QWidget*>(p.name);
        ASSERT_NE(w, nullptr);
        // Controls sit inside panels, so their position is mapped into the dialog's coordinates.
        const QRect at(w->mapTo(&dlg(), QPoint(0, 0)), w->size());
        EXPECT_EQ(at.topLeft(), p.rect.topLeft());
        if (!p.rect.size().isEmpty()) {
            EXPECT_EQ(at.size(), p.rect.size());
        }
        if (p.pixelSize) {
            EXPECT_EQ(w->font().pixelSize(), p.pixelSize);
            EXPECT_EQ(w->font().bold(), p.bold);
        }
        if (p.caption) {
            // Only labels and push buttons are given captions in the table above.
            const QString text = qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text()
                                                           : qobject_cast<QPushButton*>(w)->text();
            EXPECT_EQ(text.toStdString(), p.caption);
        }
    }

    // Tab order; the bar takes no focus.
    const char* const order[] = {"EditD_Scadenza",     "EditDescrizione",     "EditN_Documento",
                                 "EditData_Documento", "EditT_Documento",     "EditImporto_Attivo",
                                 "EditImporto_Passivo", "DBEdit12",           "BBInserisci",
                                 "BBEsci",             "EditD_Scadenza"};
    // Walks the focus chain from the due date, skipping what takes no Tab focus, what is disabled,
    // and the dialog itself; the chain wraps, so the last step lands on the due date again.
    QWidget* w = dlg().EditD_Scadenza;
    for (std::size_t i = 1; i < std::size(order); ++i) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || w == &dlg());
        EXPECT_EQ(w->objectName().toStdString(), order[i]);
    }
    EXPECT_EQ(dlg().Panel4->focusPolicy(), Qt::NoFocus);
    // With no default button, Enter and Return press nothing, as tested above.
    EXPECT_FALSE(dlg().BBInserisci->autoDefault() || dlg().BBInserisci->isDefault());
    EXPECT_FALSE(dlg().BBEsci->autoDefault() || dlg().BBEsci->isDefault());

    // Colours that tell the fields apart.
    const auto text = [&](QWidget* c) { return c->palette().color(QPalette::Text); };
    const auto base = [&](QWidget* c) { return c->palette().color(QPalette::Base); };
    EXPECT_EQ(text(dlg().EditDescrizione), QColor("#00008A"));
    EXPECT_EQ(text(dlg().DBEdit12), QColor("#BB0000"));
    // Taken from the dialog's palette roles rather than from fixed colours.
    EXPECT_EQ(base(dlg().DBEdit12), dlg().palette().color(QPalette::Midlight));
    EXPECT_EQ(base(dlg().EditImporto_Attivo), dlg().palette().color(QPalette::ToolTipBase));
    EXPECT_EQ(base(dlg().EditImporto_Passivo), dlg().palette().color(QPalette::ToolTipBase));
    // Labels as drawn: their ground at a corner, their text somewhere inside.
    const auto drawn = [](QLabel* l, const QColor& ground, const QColor& ink) {
        const QImage image = l->grab().toImage();
        EXPECT_EQ(QColor(image.pixel(0, 0)), ground) << l->objectName().toStdString();
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x) inked = QColor(image.pixel(x, y)) == ink;
        EXPECT_TRUE(inked) << l->objectName().toStdString();
    };
    drawn(dlg().Label4, QColor("#F4F3EA"), QColor("#008000"));
    drawn(dlg().Label14, dlg().palette().color(QPalette::ToolTipBase), QColor("#00008A"));
    drawn(dlg().Label16, QColor("#BB0000"), QColor("#FFFFFF"));

    // The picture for the README, when asked for.
    const QByteArray shots = qgetenv("SCAD_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        // A filled-in row, so the picture shows real content.
        addRow(2030, 3, 1, "FORNITURA MATERIALE UFFICIO", 1234.5);
        whileModifying([&] {
            typeInto(dlg().EditN_Documento, "FT 2030/118");
            typeInto(dlg().EditImporto_Passivo, "0");
            dlg().EditImporto_Attivo->setFocus();
            EXPECT_TRUE(dlg().grab().save(QString::fromUtf8(shots) + "/entry_dialog.png"));
            // Esci, so the typing done for the picture is not stored.
            click(dlg().BBEsci);
        });
    }
}

} // namespace

namespace {

// Where the program puts the focus, the field's text is selected: typing
// replaces it instead of running on after it.
TEST_F(EntryDialogTest, typingAfterACheckMessageReplacesTheNamedFieldsText)
{
    struct Case {
        const char* name;
        // Makes one check fail at Conferma.
        std::function<void(TFMFSCAD&)> arrange;
        // Picks the field the program should focus and select.
        QLineEdit* (*field)(TFMFSCAD&);
        const char* typed;
        const char* shown;  // the field's text afterwards
    };
    // In order: nothing typed fails the amounts; flag X fails the flag; an emptied due date fails
    // the date, with typing in the description taking the focus away from the date first.
    const Case cases[] = {
        {"the receivable after \"Nessun importo inserito !!!\"", [](TFMFSCAD&) {},
         [](TFMFSCAD& d) -> QLineEdit* { return d.EditImporto_Attivo; }, "100", "100"},
        {"the flag after its message",
         [](TFMFSCAD& d) {
             typeInto(d.EditImporto_Attivo, "10");
             typeInto(d.DBEdit12, "X");
         },
         [](TFMFSCAD& d) -> QLineEdit* { return d.DBEdit12; }, "S", "S"},
        {"the due date after its message",
         [](TFMFSCAD& d) {
             typeInto(d.EditImporto_Attivo, "10");
             typeInto(d.EditD_Scadenza, "");
             typeInto(d.EditDescrizione, "x");
         },
         [](TFMFSCAD& d) -> QLineEdit* { return d.EditD_Scadenza; }, "01/04/2030", "01/04/2030"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxAnswerer answerer;
        whileInserting([&] {
            c.arrange(dlg());
            click(dlg().BBInserisci);
            // Exactly one box, the check's own message.
            ASSERT_EQ(answerer.texts.size(), 1);
            QLineEdit* field = c.field(dlg());
            // Once the box has closed, the dialog must be active again for the focus to count.
            activate(field);
            ASSERT_EQ(QApplication::focusWidget(), field);
            // The whole text is selected by the program, not by the test.
            EXPECT_EQ(field->selectedText(), field->text());
            // No `selectAll` here, unlike `typeInto`: the replacement rests on the program's
            // selection alone.
            QTest::keyClicks(field, QString::fromLatin1(c.typed));
            EXPECT_EQ(field->text().toStdString(), c.shown);
            click(dlg().BBEsci);
        });
    }
}

// A text the focused field refuses stops the button: its message alone,
// the focus back in the field; leaving drops it without a word.
TEST_F(EntryDialogTest, aRefusedTextIsReportedAloneOrDroppedOnLeaving)
{
    struct Case {
        const char* name;
        bool confirm;  // else leave
        std::function<void(TFMFSCAD&)> press;
    };
    // Two ways to confirm, by mouse and by Space after Tab, and two ways to leave.
    const Case cases[] = {
        {"Conferma", true, [](TFMFSCAD& d) { click(d.BBInserisci); }},
        {"Space on Conferma reached by Tab", true,
         [](TFMFSCAD& d) {
             d.BBInserisci->setFocus(Qt::TabFocusReason);
             QTest::keyClick(d.BBInserisci, Qt::Key_Space);
         }},
        {"Esci", false, [](TFMFSCAD& d) { click(d.BBEsci); }},
        {"the close box", false, [](TFMFSCAD& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table().close();
        table().open();
        MessageBoxAnswerer answerer;
        whileInserting([&] {
            typeInto(dlg().EditImporto_Attivo, "10");
            // April has 30 days, so the date field refuses this text.
            typeInto(dlg().EditD_Scadenza, "31/04/2027");
            c.press(dlg());
            QTest::qWait(20);  // a message waiting to be shown would show now
            if (!c.confirm) {
                EXPECT_FALSE(dlg().isVisible());
                // Leaving closed the dialog without a message; nothing is left for the script to
                // do.
                return;
            }
            ASSERT_EQ(answerer.texts.size(), 1) << answerer.texts.join("|").toStdString();
            // The message names the refused text.
            EXPECT_TRUE(answerer.texts[0].contains("31/04/2027")) << answerer.texts[0].toStdString();
            EXPECT_EQ(focusName(), "EditD_Scadenza");
            EXPECT_EQ(dlg().EditD_Scadenza->text(), "31/04/2027");
            EXPECT_EQ(dlg().EditD_Scadenza->selectedText(), "31/04/2027");
            // Nothing was posted: the row is still being inserted.
            EXPECT_EQ(table().state(), TableState::Insert);
            // Pressed again, it says so again.
            click(dlg().BBInserisci);
            QTest::qWait(20);
            EXPECT_EQ(answerer.texts.size(), 2);
            // Corrected, the row goes in.
            typeInto(dlg().EditD_Scadenza, "30/04/2027");
            click(dlg().BBInserisci);
            // Esci after the confirm drops the blank row that followed.
            click(dlg().BBEsci);
        });
        // Lets any late box show before the count is read.
        QTest::qWait(50);
        if (c.confirm) {
            // Two messages, one for each press; the corrected confirm adds none.
            EXPECT_EQ(answerer.texts.size(), 2);
            EXPECT_EQ(table().recordCount(), 1u);
        } else {
            EXPECT_TRUE(answerer.texts.isEmpty()) << answerer.texts.join("|").toStdString();
            EXPECT_EQ(table().recordCount(), 0u);
        }
        EXPECT_EQ(table().state(), TableState::Browse);
    }
}

// The main grid behind the dialog shows the row while it is entered or modified.
TEST_F(EntryDialogTest, theGridShowsTheRowWhileItIsBeingEntered)
{
    auto* grid = qobject_cast<platform::qt::GridWidget*>(main_->cxGrid1);
    ASSERT_NE(grid, nullptr);
    const platform::grid::GridView& view = grid->view();
    // Descr, the second column in display order.
    constexpr int kDescrColumn = 1;
    struct Case {
        const char* name;
        bool insert;
        bool confirm;
        std::vector<std::string> afterwards;  // descriptions in the grid
    };
    // A confirmed modify turns B into NUOVA, due on 20/03, after C; a left one keeps B.
    const Case cases[] = {
        {"a new row, confirmed", true, true, {"A", "B", "C", "NUOVA"}},
        {"a new row, left", true, false, {"A", "B", "C"}},
        {"a modified row, confirmed: it moves to its new date", false, true, {"A", "C", "NUOVA"}},
        {"a modified row, left", false, false, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table().close();
        table().open();
        addRowsABC();
        // B is current, so modify works on the middle row.
        table().moveTo(1);
        auto shownTexts = [&] {
            std::vector<std::string> out;
            for (std::size_t i = 0; i < view.lineCount(); ++i)
                out.push_back(view.cellText(view.line(i).row, kDescrColumn));
            return out;
        };
        MessageBoxAnswerer answerer;
        whileOpen([&] { c.insert ? main_->BBInserisciClick() : main_->BBModificaClick(); }, [&] {
            typeInto(dlg().EditDescrizione, "nuova");
            typeInto(dlg().EditImporto_Attivo, "5");
            // Typed last, with the other fields already filled in.
            typeInto(dlg().EditD_Scadenza, "20/03/2030");
            const std::vector<std::string> expected =
                c.insert ? std::vector<std::string>{"A", "B", "C", "NUOVA"} : std::vector<std::string>{"A", "NUOVA", "C"};
            EXPECT_EQ(shownTexts(), expected);
            // The grid's focus is on the row being entered.
            EXPECT_EQ(view.focusedLine(), c.insert ? 3u : 1u);
            click(c.confirm ? dlg().BBInserisci : dlg().BBEsci);
            // A confirmed insert leaves the dialog open for the next row; a confirmed modify has
            // already closed it.
            if (dlg().isVisible()) click(dlg().BBEsci);
        });
        EXPECT_EQ(shownTexts(), c.afterwards);
    }
}

// Opened again with the focus on a button, the button shows its focus frame.
TEST_F(EntryDialogTest, aButtonThatHasTheFocusAtOpeningShowsItsFrame)
{
    addRow(2030, 3, 1, "A", 1);
    // Closed by a click on Esci, so Esci has the focus at the next opening.
    whileModifying([&] { click(dlg().BBEsci); });
    whileModifying([&] {
        ASSERT_EQ(focusName(), "BBEsci");
        // The attribute under which the style draws a focus frame.
        EXPECT_TRUE(dlg().testAttribute(Qt::WA_KeyboardFocusChange));
        const QImage framed = dlg().BBEsci->grab().toImage();
        const QByteArray keep = qgetenv("SCAD_SCREENSHOT_DIR");
        if (!keep.isEmpty()) dlg().grab().save(QDir(QString::fromLocal8Bit(keep)).filePath("entry_focus_on_esci.png"));
        // Without the attribute the frame goes, so the new image must differ from the framed one.
        dlg().setAttribute(Qt::WA_KeyboardFocusChange, false);
        EXPECT_NE(dlg().BBEsci->grab().toImage(), framed) << "the frame is what tells the two apart";
        click(dlg().BBEsci);
    });
}

} // namespace
