// Filtering in the main window over a real data module: the schedule grid's
// header buttons drop down their lists, the filter box appears under the
// grid, and sums and the "no data" text follow the filter. With
// SCAD_SCREENSHOT_DIR set, the window is kept there as a picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include "data/dm1.h"
#include "data/program_files.h"
#include "data/scad_fields.h"
#include "platform/qt/filter_box.h"
#include "platform/qt/filter_dropdown_popup.h"
#include "platform/qt/filter_grid_binding.h"
#include "platform/qt/grid_header.h"
#include "platform/qt/grid_widget.h"
#include "ui/main/ffmain.h"
#include "ui/texts/ucx_translate.h"

namespace {

// Drives the main window over a data module filled with eight due-date rows. It checks that
// choices in the header filter lists narrow the grid, that the filter box under the grid appears
// and can switch the filter off and on, and that footer sums count only the rows that pass. SetUp
// fills ScadData before the window is built, so the grid opens on those rows, and TearDown drops
// the window before the data module it shows. The enum gives the grid's column indexes in their
// order, and choose() goes through the same header button and drop-down list a user would.
enum { DScad, Descr, NDoc, DDoc, TDoc, Attivo, Passivo, Saldo, S };

class FilterMainWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        UCXTRANSLATE();
        // Italian settings give the comma decimals that the expected texts use, such as "1250,50".
        platform::setCurrentRegional(platform::RegionalSettings::italian());
        // Any message the data module reports fails the current test instead of being shown.
        dm = std::make_unique<TDM1>([](const std::string& message) { ADD_FAILURE() << message; });
        // Each test works in its own empty temporary directory, and the path is given a trailing
        // slash.
        ProgramDir = QDir(dir.path()).absolutePath().toStdString() + "/";
        struct Entry {
            int day;
            const char* descrizione;
            double attivo, passivo;
            const char* settled;
        };
        // Three rows are settled ("S"): 850 passive, 780 active and 1540,20 passive. The
        // settled-only sums below add up exactly these.
        constexpr Entry kEntries[] = {
            {3, "Affitto ufficio marzo", 0, 850, "S"},        {3, "Fattura Rossi S.r.l.", 1250.5, 0, " "},
            {10, "Bolletta energia elettrica", 0, 212.37, " "}, {10, "Fattura Bianchi & C.", 780, 0, "S"},
            {17, "Rata leasing furgone", 0, 430.9, " "},      {24, "Fattura Verdi S.p.A.", 2300, 0, " "},
            {24, "Contributi INPS", 0, 1540.2, "S"},          {31, "Fattura Neri", 415.8, 0, " "},
        };
        platform::MemTable& t = dm->ScadData;
        // Document numbers run from 100 upward, one per row.
        int n = 100;
        for (const Entry& e : kEntries) {
            t.append();
            t.field(scad::kDScadenza).setAsDate(platform::makeDate(2030, 3, e.day));
            t.field(scad::kDescrizione).setAsString(e.descrizione);
            t.field(scad::kNDocumento).setAsString(std::to_string(n++));
            t.field(scad::kDataDocumento).setAsDate(platform::makeDate(2030, 2, e.day - 2));
            // Each row sets only one of the two amounts, so the total is that amount and the
            // balance is active minus passive; for example, 850 passive gives a total of 850 and a
            // balance of -850.
            t.field(scad::kTDocumento).setAsAmount(e.attivo + e.passivo);
            t.field(scad::kImportoAttivo).setAsAmount(e.attivo);
            t.field(scad::kImportoPassivo).setAsAmount(e.passivo);
            t.field(scad::kSaldo).setAsAmount(e.attivo - e.passivo);
            t.field(scad::kTInserimento).setAsString(e.settled);
            t.post();
        }
        // Leaves the cursor on the first record before the window opens over the table.
        t.first();
        window = std::make_unique<TFFMAIN>();
        FFMAIN = window.get();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        grid = qobject_cast<platform::qt::GridWidget*>(window->cxGrid1);
        ASSERT_NE(grid, nullptr);
        // The filter binding is a child of the grid, and the filter box is reached through it.
        binding = grid->findChild<platform::qt::FilterGridBinding*>();
        ASSERT_NE(binding, nullptr);
    }

    void TearDown() override
    {
        // The window goes before the data module whose table it shows, and the global is cleared
        // so no pointer to the freed window remains.
        window.reset();
        FFMAIN = nullptr;
        dm.reset();
    }

    // Clicks a column's filter button and then the list entry whose shown text is exactly text. An
    // ASSERT here ends only this helper, not the calling test.
    void choose(int column, const QString& text)
    {
        auto* header = grid->findChild<platform::qt::GridHeaderRow*>();
        QTest::mouseClick(header, Qt::LeftButton, {}, header->filterButtonRect(column).center());
        auto* popup = grid->findChild<platform::qt::FilterDropDownPopup*>();
        ASSERT_NE(popup, nullptr);
        QListView* list = popup->list();
        const QModelIndexList found =
            list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        // match() is asked for at most one hit, so a size of one means the entry exists.
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found[0]).center());
        // Lets the chosen filter apply and the window lay itself out before the caller checks it.
        QApplication::processEvents();
    }

    void picture(const char* name)
    {
        // Finishes pending layout and painting so the grab shows the current state.
        QApplication::processEvents();
        const QImage image = window->grab().toImage();
        const QByteArray keep = qgetenv("SCAD_SCREENSHOT_DIR");
        // Without the variable the picture is still taken but not kept.
        if (!keep.isEmpty()) {
            EXPECT_TRUE(image.save(QDir(QString::fromLocal8Bit(keep)).filePath(name)));
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TFFMAIN> window;
    platform::qt::GridWidget* grid = nullptr;
    platform::qt::FilterGridBinding* binding = nullptr;
};

TEST_F(FilterMainWindow, shouldShowTheFilterBoxUnderTheGridAndSumOnlyTheRowsThatPass)
{
    platform::qt::FilterBox* box = binding->box();
    EXPECT_TRUE(box->isHidden());
    const int rowsBefore = grid->viewport()->height();
    // Settled only, then active 1250,50, which is the unsettled Rossi invoice, so together they
    // leave no row.
    choose(S, "S");
    choose(Attivo, "1250,50");
    EXPECT_EQ(grid->view().shownRowCount(), 0u);  // settled and 1250,50: none
    EXPECT_EQ(grid->view().footerText(Attivo), "");
    EXPECT_FALSE(box->isHidden());
    // Clearing the active filter leaves the three settled rows: active 780,00, and passive 850 +
    // 1540,20 = 2390,20.
    choose(Attivo, "(Tutti)");
    EXPECT_EQ(grid->view().shownRowCount(), 3u);
    EXPECT_EQ(grid->view().footerText(Attivo), "780,00");
    EXPECT_EQ(grid->view().footerText(Passivo), "2390,20");
    EXPECT_EQ(box->textLabel()->text(), "(S e' uguale a S)");
    // The box takes its room from the data area, under the footer.
    EXPECT_LT(grid->viewport()->height(), rowsBefore);
    EXPECT_GE(box->geometry().top(), grid->viewport()->geometry().bottom());
    picture("filter_main_window.png");

    // The check box switches the whole filter off, showing all eight rows; a second click switches
    // it back on.
    QTest::mouseClick(box->activeBox(), Qt::LeftButton);
    EXPECT_EQ(grid->view().shownRowCount(), 8u);
    QTest::mouseClick(box->activeBox(), Qt::LeftButton);
    EXPECT_EQ(grid->view().shownRowCount(), 3u);
}

} // namespace
