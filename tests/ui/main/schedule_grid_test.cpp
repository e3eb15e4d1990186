// The schedule grid in the main window over a real data module: the
// arrangements a user makes, drawn as a person sees them. With
// SCAD_SCREENSHOT_DIR set, the pictures are kept there.
#include <QTest>
#include <gtest/gtest.h>

#include "main_window_register.h"
#include "platform/grid/grid_view.h"

namespace {

using platform::grid::GridView;
using platform::grid::LineKind;

// Ten entries on five due days of March 2030; the fourth values add up to 4746,30 and the fifth to
// 3763,47, the footers checked below.
constexpr MarchEntry kEntries[] = {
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

class ScheduleGrid : public MainWindowRegister {
protected:
    // ASSERT_NO_FATAL_FAILURE stops SetUp, and so the test, when a fatal failure happens inside
    // open.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open(kEntries)); }
};

TEST_F(ScheduleGrid, showsTheRegisterWithItsSumsAndFollowsTheFocusedRow)
{
    GridView& view = grid->view();
    EXPECT_EQ(view.lineCount(), 10u);
    EXPECT_EQ(view.footerText(Attivo), "4746,30");
    EXPECT_EQ(view.footerText(Passivo), "3763,47");
    // The balance: 4746,30 - 3763,47 = 982,83.
    EXPECT_EQ(view.footerText(Saldo), "982,83");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    // Two Downs from the first row leave position 2.
    EXPECT_EQ(dm->ScadData.currentPosition(), 2u) << "the grid moves the table's cursor";
    picture("grid_ungrouped.png");
}

TEST_F(ScheduleGrid, groupsByDueDateWithSomeGroupsCollapsed)
{
    GridView& view = grid->view();
    view.groupBy(DScad, 0);
    // Five due dates, each a collapsed header plus its footer: 5 × 2 = 10 lines.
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

TEST_F(ScheduleGrid, sortsByHeaderClicks)
{
    GridView& view = grid->view();
    view.clickHeader(Passivo, GridView::ClickModifier::None);
    view.clickHeader(Passivo, GridView::ClickModifier::None);
    view.clickHeader(Descr, GridView::ClickModifier::Shift);
    // Contributi INPS carries the largest fifth value, 1540,2, so it leads only when the two
    // clicks leave Passivo in descending order.
    EXPECT_EQ(view.cellText(view.line(0).row, Descr), "Contributi INPS");
    grid->setFocus();
    view.focusLine(0);
    picture("grid_sorted.png");
}

TEST_F(ScheduleGrid, showsTheNoDataTextOnAnEmptyRegister)
{
    // The rows are deleted one by one with the table's controls disabled, and the grid is checked
    // after they are enabled again.
    dm->ScadData.disableControls();
    while (dm->ScadData.recordCount() > 0) dm->ScadData.deleteCurrent();
    dm->ScadData.enableControls();
    EXPECT_EQ(grid->view().lineCount(), 0u);
    EXPECT_EQ(grid->view().footerText(Attivo), "");
    picture("grid_empty.png");
}

} // namespace
