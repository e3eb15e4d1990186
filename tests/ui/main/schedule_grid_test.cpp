// The schedule grid in the main window over a real data module: the
// arrangements a user makes, drawn as a person sees them. With
// SCAD_SCREENSHOT_DIR set, the pictures are kept there.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "data/dm1.h"
#include "data/program_files.h"
#include "data/scad_fields.h"
#include "platform/grid/grid_view.h"
#include "platform/qt/grid_widget.h"
#include "ui/main/ffmain.h"
#include "ui/texts/ucx_translate.h"

namespace {

using platform::grid::GridView;
using platform::grid::LineKind;

enum { DScad, Descr, NDoc, DDoc, TDoc, Attivo, Passivo, Saldo, S };

class ScheduleGrid : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        UCXTRANSLATE();
        platform::setCurrentRegional(platform::RegionalSettings::italian());
        dm = std::make_unique<TDM1>([](const std::string& message) { ADD_FAILURE() << message; });
        ProgramDir = QDir(dir.path()).absolutePath().toStdString() + "/";
        struct Entry {
            int day;
            const char* descrizione;
            const char* nDoc;
            double attivo, passivo;
            const char* settled;
        };
        constexpr Entry kEntries[] = {
            {3, "Affitto ufficio marzo", "12", 0, 850, "S"},
            {3, "Fattura Rossi S.r.l.", "101", 1250.5, 0, " "},
            {10, "Bolletta energia elettrica", "E-4471", 0, 212.37, " "},
            {10, "Fattura Bianchi & C.", "102", 780, 0, "S"},
            {10, "Canone software gestionale", "9", 0, 120, " "},
            {17, "Rata leasing furgone", "7/24", 0, 430.9, " "},
            {24, "Fattura Verdi S.p.A.", "103", 2300, 0, " "},
            {24, "Contributi INPS", "F24", 0, 1540.2, "S"},
            {31, "Fattura Neri", "104", 415.8, 0, " "},
            {31, "Assicurazione RC", "P-889", 0, 610, " "},
        };
        platform::MemTable& t = dm->ScadData;
        for (const Entry& e : kEntries) {
            t.append();
            t.field(scad::kDScadenza).setAsDate(platform::makeDate(2030, 3, e.day));
            t.field(scad::kDescrizione).setAsString(e.descrizione);
            t.field(scad::kNDocumento).setAsString(e.nDoc);
            t.field(scad::kDataDocumento).setAsDate(platform::makeDate(2030, 2, e.day - 2));
            t.field(scad::kTDocumento).setAsAmount(e.attivo + e.passivo);
            t.field(scad::kImportoAttivo).setAsAmount(e.attivo);
            t.field(scad::kImportoPassivo).setAsAmount(e.passivo);
            t.field(scad::kSaldo).setAsAmount(e.attivo - e.passivo);
            t.field(scad::kTInserimento).setAsString(e.settled);
            t.post();
        }
        t.first();
        window = std::make_unique<TFFMAIN>();
        FFMAIN = window.get();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        grid = qobject_cast<platform::qt::GridWidget*>(window->cxGrid1);
        ASSERT_NE(grid, nullptr);
    }

    void TearDown() override
    {
        window.reset();
        FFMAIN = nullptr;
        dm.reset();
    }

    // Grabs the window; keeps the picture when asked to.
    void picture(const char* name)
    {
        QApplication::processEvents();
        const QImage image = window->grab().toImage();
        EXPECT_FALSE(image.isNull());
        const QByteArray keep = qgetenv("SCAD_SCREENSHOT_DIR");
        if (!keep.isEmpty()) {
            EXPECT_TRUE(image.save(QDir(QString::fromLocal8Bit(keep)).filePath(name)));
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TFFMAIN> window;
    platform::qt::GridWidget* grid = nullptr;
};

TEST_F(ScheduleGrid, shouldShowTheRegisterWithItsSumsAndFollowTheFocusedRow)
{
    GridView& view = grid->view();
    EXPECT_EQ(view.lineCount(), 10u);
    EXPECT_EQ(view.footerText(Attivo), "4746,30");
    EXPECT_EQ(view.footerText(Passivo), "3763,47");
    EXPECT_EQ(view.footerText(Saldo), "982,83");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(dm->ScadData.currentPosition(), 2u) << "the grid moves the table's cursor";
    picture("grid_ungrouped.png");
}

TEST_F(ScheduleGrid, shouldGroupByDueDateWithSomeGroupsCollapsed)
{
    GridView& view = grid->view();
    view.groupBy(DScad, 0);
    ASSERT_EQ(view.lineCount(), 10u) << "five collapsed groups and their footers";
    view.setExpanded(2, true);  // 10/03/2030
    view.setExpanded(9, true);  // 24/03/2030, after the three rows of the first
    EXPECT_EQ(view.groupText(view.line(2)), "D.Scad. : 10/03/2030");
    EXPECT_EQ(view.line(6).kind, LineKind::GroupFooter);
    EXPECT_EQ(view.groupFooterText(view.line(6), Attivo), "780,00");
    grid->setFocus();
    view.focusLine(4);
    picture("grid_grouped_by_due_date.png");
}

TEST_F(ScheduleGrid, shouldSortByHeaderClicks)
{
    GridView& view = grid->view();
    view.clickHeader(Passivo, GridView::ClickModifier::None);
    view.clickHeader(Passivo, GridView::ClickModifier::None);
    view.clickHeader(Descr, GridView::ClickModifier::Shift);
    EXPECT_EQ(view.cellText(view.line(0).row, Descr), "Contributi INPS");
    grid->setFocus();
    view.focusLine(0);
    picture("grid_sorted.png");
}

TEST_F(ScheduleGrid, shouldShowTheNoDataTextOnAnEmptyRegister)
{
    dm->ScadData.disableControls();
    while (dm->ScadData.recordCount() > 0) dm->ScadData.deleteCurrent();
    dm->ScadData.enableControls();
    EXPECT_EQ(grid->view().lineCount(), 0u);
    EXPECT_EQ(grid->view().footerText(Attivo), "");
    picture("grid_empty.png");
}

} // namespace
