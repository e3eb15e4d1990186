// Filtering in the main window over a real data module: the schedule grid's
// header buttons drop down their lists, the filter box appears under the
// grid, and sums and the "no data" text follow the filter. With
// SCAD_SCREENSHOT_DIR set, the window is kept there as a picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QTest>

#include "main_window_register.h"
#include "platform/qt/filter/filter_box.h"
#include "platform/qt/filter/filter_dropdown_popup.h"
#include "platform/qt/filter/filter_grid_binding.h"
#include "platform/qt/grid/grid_header.h"

namespace {

constexpr MarchEntry kEntries[] = {
    {3, "Affitto ufficio marzo", "100", 0, 850, "S"},        {3, "Fattura Rossi S.r.l.", "101", 1250.5, 0, " "},
    {10, "Bolletta energia elettrica", "102", 0, 212.37, " "}, {10, "Fattura Bianchi & C.", "103", 780, 0, "S"},
    {17, "Rata leasing furgone", "104", 0, 430.9, " "},      {24, "Fattura Verdi S.p.A.", "105", 2300, 0, " "},
    {24, "Contributi INPS", "106", 0, 1540.2, "S"},          {31, "Fattura Neri", "107", 415.8, 0, " "},
};

class FilterMainWindow : public MainWindowRegister {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open(kEntries));
        binding = grid->findChild<platform::qt::FilterGridBinding*>();
        ASSERT_NE(binding, nullptr);
    }

    void choose(int column, const QString& text)
    {
        auto* header = grid->findChild<platform::qt::GridHeaderRow*>();
        QTest::mouseClick(header, Qt::LeftButton, {}, header->filterButtonRect(column).center());
        auto* popup = grid->findChild<platform::qt::FilterDropDownPopup*>();
        ASSERT_NE(popup, nullptr);
        QListView* list = popup->list();
        const QModelIndexList found =
            list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found[0]).center());
        QApplication::processEvents();
    }

    platform::qt::FilterGridBinding* binding = nullptr;
};

TEST_F(FilterMainWindow, showsTheFilterBoxUnderTheGridAndSumsOnlyTheRowsThatPass)
{
    platform::qt::FilterBox* box = binding->box();
    EXPECT_TRUE(box->isHidden());
    const int rowsBefore = grid->viewport()->height();
    choose(S, "S");
    choose(Attivo, "1250,50");
    EXPECT_EQ(grid->view().shownRowCount(), 0u);  // settled and 1250,50: none
    EXPECT_EQ(grid->view().footerText(Attivo), "");
    EXPECT_FALSE(box->isHidden());
    choose(Attivo, "(Tutti)");
    EXPECT_EQ(grid->view().shownRowCount(), 3u);
    EXPECT_EQ(grid->view().footerText(Attivo), "780,00");
    EXPECT_EQ(grid->view().footerText(Passivo), "2390,20");
    EXPECT_EQ(box->textLabel()->text(), "(S e' uguale a S)");
    // The box takes its room from the data area, under the footer.
    EXPECT_LT(grid->viewport()->height(), rowsBefore);
    EXPECT_GE(box->geometry().top(), grid->viewport()->geometry().bottom());
    picture("filter_main_window.png");

    QTest::mouseClick(box->activeBox(), Qt::LeftButton);
    EXPECT_EQ(grid->view().shownRowCount(), 8u);
    QTest::mouseClick(box->activeBox(), Qt::LeftButton);
    EXPECT_EQ(grid->view().shownRowCount(), 3u);
}

} // namespace
