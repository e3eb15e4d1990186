// The main window over a real data module: its layout, focus and tab
// order, the confirmed delete, the print menu and the commands that need
// rows on an empty register.
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "answer_modal.h"
#include "data/data_module.h"
#include "data/program_files.h"
#include "data/scad_fields.h"
#include "platform/qt/controls/hyperlink_field.h"
#include "platform/qt/controls/panel.h"
#include "platform/qt/controls/split_button.h"
#include "ui/main/main_window.h"

namespace {

// Each test gets its own data module and main window, built over Italian regional settings, with
// ProgramDir pointing into a temporary folder; FFMAIN points at the window for the test's length.
class MainWindow : public testing::Test {
protected:
    // The order matters: regional settings come first, the data module is made before the window,
    // and ProgramDir is set before the window is built.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::setCurrentRegional(platform::RegionalSettings::italian());
        // Any message the data module reports becomes a non-fatal test failure carrying that
        // message, so the test still runs on.
        dm = std::make_unique<TDM1>([](const std::string& message) { ADD_FAILURE() << message; });
        // The end of the run writes the register into the temporary folder,
        // never beside the test.
        ProgramDir = QDir(dir.path()).absolutePath().toStdString() + "/";
        window = std::make_unique<TFFMAIN>();
        // FFMAIN owns nothing; it only borrows the window held by `window`.
        FFMAIN = window.get();
    }

    // The window goes before the data module it shows, and FFMAIN is cleared at once so it never
    // points at a destroyed window.
    void TearDown() override
    {
        window.reset();
        FFMAIN = nullptr;
        dm.reset();
    }

    // Appends and posts one row due on the given day of March 2030; only the due date and the
    // description are set, so add(10, "a") gives a row due 10/03/2030 described as "a".
    void add(int day, const char* description)
    {
        platform::MemTable& t = dm->ScadData;
        t.append();
        t.field(scad::kDScadenza).setAsDate(platform::makeDate(2030, 3, day));
        t.field(scad::kDescrizione).setAsString(description);
        t.post();
    }

    // The descriptions in the table's current order, read position by position through rowAt, so a
    // deleted row shows up as a missing entry in the middle.
    std::vector<std::string> descriptions() const
    {
        std::vector<std::string> out;
        const platform::MemTable& t = dm->ScadData;
        for (std::size_t i = 0; i < t.recordCount(); ++i)
            out.emplace_back(t.textValue(t.rowAt(i), scad::kDescrizione));
        return out;
    }

    // The ASSERT here ends only this helper, not the calling test, so a window that never becomes
    // active is recorded as a failure while the test goes on.
    void showWindow()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Members are destroyed in reverse order, so the temporary folder is removed only after the
    // data module and the window are gone.
    QTemporaryDir dir;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TFFMAIN> window;
};

// The widget's rectangle in its parent's coordinates.
QRect in(QWidget* w) { return w->geometry(); }

} // namespace

// The default size is checked before showing; then the window is made 1366 by 700 so every band
// below follows from known numbers.
TEST_F(MainWindow, bandsPanelsAndButtonsHaveTheirPlacesAndSizes)
{
    TFFMAIN& w = *window;
    EXPECT_EQ(w.size(), QSize(966, 587));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Scadenzario"));
    showWindow();
    w.resize(1366, 700);

    // Three bands.
    EXPECT_EQ(in(w.Panel1), QRect(0, 0, 1366, 89));
    // The bottom band is 49 high, so at a height of 700 its top is at 651.
    EXPECT_EQ(in(w.Panel2), QRect(0, 700 - 49, 1366, 49));
    // The middle band fills the rest: 700 - 89 - 49 = 562 high, starting at 89.
    EXPECT_EQ(in(w.Panel3), QRect(0, 89, 1366, 700 - 89 - 49));

    // Top band: raised and sunken 3 wide; Panel8 168 wide at the right.
    const QRect top = w.Panel1->clientRect();
    // Six pixels in on each side, so the client area is 1354 by 77.
    EXPECT_EQ(top, QRect(6, 6, 1366 - 12, 89 - 12));
    // Right-aligned: top.right() is 1359, so Panel8 starts at 1359 + 1 - 168 = 1192.
    EXPECT_EQ(in(w.Panel8), QRect(top.right() + 1 - 168, 6, 168, top.height()));
    // The image takes what Panel8 leaves: 1354 - 168 = 1186 wide.
    EXPECT_EQ(in(w.Image1), QRect(6, 6, top.width() - 168, top.height()));
    // The picture keeps its own 742 by 78 size, centred and not stretched to the label.
    EXPECT_EQ(w.Image1->pixmap().size(), QSize(742, 78));
    EXPECT_EQ(w.Image1->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(w.Image1->hasScaledContents());
    EXPECT_EQ(w.Panel9->height(), 39);
    EXPECT_EQ(w.Panel9->caption(), QStringLiteral("Scadenzario"));
    EXPECT_EQ(w.Panel9->font().pixelSize(), 16);
    EXPECT_TRUE(w.Panel9->font().bold());
    EXPECT_TRUE(w.Panel9->singleBorder());
    EXPECT_EQ(w.Panel9->bevelWidth(), 2);

    // Middle band: the grid left of the 142-wide command panel.
    EXPECT_EQ(w.Panel3->clientRect().topLeft(), QPoint(7, 7));
    EXPECT_EQ(w.Panel5->width(), 142);
    // No gap: Panel5 starts on the pixel after the grid's last column.
    EXPECT_EQ(w.Panel5->geometry().left(), w.cxGrid1->geometry().right() + 1);
    EXPECT_TRUE(w.Panel5->singleBorder());
    // Button positions are relative to Panel5's client origin.
    const QPoint origin = w.Panel5->clientOrigin();
    struct Button {
        QPushButton* button;
        const char* caption;
        int y;
    };
    // 32-pixel steps from Inserisci at 8 to Stampa at 104, then a wider gap before Esci at 160.
    const Button buttons[] = {{w.BBInserisci, "Inserisci", 8}, {w.BBModifica, "Modifica", 40},
                              {w.BBCancella, "Cancella", 72},  {w.BBStampa, "Stampa", 104},
                              {w.BBEsci, "Esci", 160}};
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.caption);
        EXPECT_EQ(b.button->text(), QString::fromLatin1(b.caption));
        EXPECT_EQ(b.button->geometry(), QRect(origin + QPoint(8, b.y), QSize(121, 33)));
        EXPECT_EQ(b.button->font().pixelSize(), 15);
        // Enter presses the focused button only: none is default otherwise.
        EXPECT_TRUE(!b.button->isDefault() || b.button->hasFocus());
    }

    // Bottom band, from the right: Panel7 170, spacer 4, Panel4 226, the notice.
    const QRect bottom = w.Panel2->clientRect();
    // The same 6-pixel inset top and bottom leaves 49 - 12 = 37.
    EXPECT_EQ(bottom.height(), 49 - 12);
    EXPECT_EQ(in(w.Panel7), QRect(bottom.right() + 1 - 170, bottom.top(), 170, bottom.height()));
    EXPECT_EQ(in(w.StaticText2).width(), 4);
    EXPECT_EQ(in(w.StaticText2).right() + 1, w.Panel7->x());
    EXPECT_EQ(in(w.Panel4).width(), 226);
    EXPECT_EQ(in(w.Panel4).right() + 1, w.StaticText2->x());
    // The notice gets whatever width lies between the client's left edge and Panel4.
    EXPECT_EQ(in(w.StaticText1), QRect(bottom.left(), bottom.top(), w.Panel4->x() - bottom.left(), bottom.height()));
    EXPECT_FALSE(w.StaticText1->caption().isEmpty());
    EXPECT_EQ(w.StaticText1->font().pixelSize(), 16);
    EXPECT_EQ(in(w.cxHyperLinkEdit3), QRect(33, 4, 184, 28));
    EXPECT_EQ(w.cxHyperLinkEdit3->font().pixelSize(), 16);
    EXPECT_TRUE(w.cxHyperLinkEdit3->isReadOnly());
    // The help and info buttons keep their places but start hidden.
    EXPECT_EQ(in(w.BBHelp), QRect(8, 8, 73, 21));
    EXPECT_EQ(in(w.BBInforma), QRect(96, 8, 65, 21));
    EXPECT_EQ(w.BBHelp->text(), QStringLiteral("?"));
    EXPECT_EQ(w.BBInforma->text(), QStringLiteral("i"));
    EXPECT_TRUE(w.BBHelp->isHidden());
    EXPECT_TRUE(w.BBInforma->isHidden());

    // The print menu.
    ASSERT_EQ(w.PopupMenu1->actions().size(), 2);
    EXPECT_EQ(w.PopupMenu1->actions()[0], w.StampaTOTALE1);
    EXPECT_EQ(w.StampaTOTALE1->text(), QStringLiteral("Stampa TOTALE"));
    EXPECT_EQ(w.StampaHTMLselezione1->text(), QStringLiteral("Stampa HTML (selezione)"));
    EXPECT_EQ(w.BBStampa->dropDownMenu(), w.PopupMenu1);
}

// With one row in the register, Tab walks the four other commands, then the grid, then back to
// Inserisci.
TEST_F(MainWindow, opensWithTheFocusOnInserisciAndTabGoesRoundGridAndCommands)
{
    add(1, "a");
    showWindow();
    EXPECT_EQ(QApplication::focusWidget(), window->BBInserisci);
    const QWidget* expected[] = {window->BBModifica, window->BBCancella, window->BBStampa,
                                 window->BBEsci,     window->cxGrid1,    window->BBInserisci};
    for (const QWidget* next : expected) {
        // Each key goes to whatever holds the focus now, so every step starts where the previous
        // one landed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next)
            << "expected " << next->metaObject()->className() << ", got "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }
}

// The four cases share one table; only the last answer deletes, so each of the three refusals must
// leave a, b and c.
TEST_F(MainWindow, cancellaDeletesTheCurrentRowOnlyWhenConfirmed)
{
    struct Case {
        const char* how;
        std::function<void(QMessageBox*)> answer;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"No", [](QMessageBox* b) { QTest::mouseClick(b->button(QMessageBox::No), Qt::LeftButton); }, {"a", "b", "c"}},
        {"Esc", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, {"a", "b", "c"}},
        {"close box", [](QMessageBox* b) { b->close(); }, {"a", "b", "c"}},
        {"Enter (Yes)", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, {"a", "c"}},
    };
    add(10, "a");
    add(20, "b");
    add(30, "c");
    showWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Row "b" is made current before each case.
        dm->ScadData.moveTo(1);
        QString question;
        // The handler is armed before the click so it is waiting when the box appears; it records
        // the question and answers as the case says.
        answerNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // A failing ASSERT returns only from this handler; the question then stays empty and
            // the check after the click fails.
            ASSERT_NE(box, nullptr);
            question = box->text();
            c.answer(box);
        });
        QTest::mouseClick(window->BBCancella, Qt::LeftButton);
        EXPECT_EQ(question, QStringLiteral("Confermi cancellazione scadenza ?"));
        EXPECT_EQ(descriptions(), c.left);
    }
    // The row that followed the deleted one is current.
    EXPECT_EQ(dm->ScadData.currentPosition(), 1u);
}

// With no rows, none of the four commands may show a box, delete anything, open another window or
// write the HTML file.
TEST_F(MainWindow, commandsThatNeedRowsDoNothingOnAnEmptyRegister)
{
    showWindow();
    bool boxShown = false;
    // Any modal that does show is flagged and closed, so it cannot hang the test; the QPointer
    // lets the timer be deleted only if it still exists.
    QPointer<QTimer> watcher = answerNextModal([&](QWidget* modal) {
        boxShown = true;
        modal->close();
    });
    QTest::mouseClick(window->BBCancella, Qt::LeftButton);
    QTest::mouseClick(window->BBModifica, Qt::LeftButton);
    window->StampaTOTALE1->trigger();
    window->StampaHTMLselezione1->trigger();
    // Lets queued events run before the checks.
    QTest::qWait(50);
    // If the timer is already gone the QPointer is null and the delete does nothing.
    delete watcher.data();

    EXPECT_FALSE(boxShown);
    EXPECT_EQ(dm->ScadData.recordCount(), 0u);
    EXPECT_EQ(QApplication::activeWindow(), window.get());
    // Menus may stay as top-level widgets; any other visible top-level window fails.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_TRUE(top == window.get() || !top->isVisible() || qobject_cast<QMenu*>(top))
            << top->metaObject()->className() << " is open";
    // ProgramDir is the temporary folder, so this is where the HTML selection print would have
    // written its file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ScadLst.html"))));
}

// BBStampa is 121 wide: a click at x 30 lands on its text and must not open the menu, one at 116
// lands on the arrow part and must.
TEST_F(MainWindow, onlyTheArrowPartOfStampaOpensThePrintMenu)
{
    showWindow();
    QTest::mouseClick(window->BBStampa, Qt::LeftButton, {}, QPoint(30, 16));
    EXPECT_FALSE(window->PopupMenu1->isVisible());
    QTest::mouseClick(window->BBStampa, Qt::LeftButton, {}, QPoint(121 - 5, 16));
    EXPECT_TRUE(window->PopupMenu1->isVisible());
    // Hidden again so the next check sees a fresh opening.
    window->PopupMenu1->hide();

    window->BBStampa->setFocus();
    // Alt+Down on the focused button opens the same menu.
    QTest::keyClick(window->BBStampa, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(window->PopupMenu1->isVisible());
    window->PopupMenu1->hide();
}

// The same window is closed twice, once by Esci and once by the close box, and shown again before
// each pass.
TEST_F(MainWindow, esciAndTheCloseBoxCloseTheWindowWithoutAQuestion)
{
    add(1, "a");
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "Esci" : "close box");
        showWindow();
        // A new spy on each pass, so the count holds that pass's closes only.
        QSignalSpy closed(window.get(), &TFFMAIN::closed);
        if (byButton)
            QTest::mouseClick(window->BBEsci, Qt::LeftButton);
        else
            window->close();
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(closed.count(), 1);
        // No question box is left open.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}
