// The grid widget driven as a person would: mouse on the headers and the
// group-by box, keys in the data area.
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <memory>

#include "grid_test_table.h"
#include "hint_text.h"
#include "platform/grid/grid_view.h"
#include "platform/qt/grid/grid_header.h"
#include "platform/qt/grid/grid_widget.h"
#include "platform/qt/grid/number_fit.h"

namespace {

using namespace gridtest;
using platform::qt::GridGroupByBox;
using platform::qt::GridHeaderRow;
using platform::qt::GridWidget;

// Drives a GridWidget over a three-row register the way a user would. Mouse drags and clicks on
// the header row and the group-by box group, move, sort and resize columns, and keys in the data
// area move the focus and delete or copy rows. Hints are checked by sending tool-tip events
// straight to the widgets. Each test gets a fresh 900 by 400 grid on the register's source, and
// results are read back from its GridView and the register's table. Two tests check the number and
// text fitting helpers on their own.
struct GridWidgetTest : ::testing::Test {
    // It is declared before a, b and c because members are built in declaration order and their
    // initialisers add rows to it.
    Register reg;
    // Rows a, b and c fall on 1, 15 and 30 June 2005. Rows a and c are settled ("S") and b is not;
    // their active amounts come out as 100, 20,5 and 0.
    RowId a = reg.add({"01/06/2005", "Affitto", "", "10", "100", "100", "0", "100", "S", "050601000000"});
    RowId b = reg.add({"15/06/2005", "Luce", "", "2", "", "20,5", "0", "", " ", "050615000000"});
    RowId c = reg.add({"30/06/2005", "Gas", "", "", "30,25", "0", "30,25", "-30,25", "S", "050630000000"});
    std::unique_ptr<GridWidget> grid;
    GridHeaderRow* header = nullptr;
    GridGroupByBox* box = nullptr;

    void SetUp() override
    {
        grid = std::make_unique<GridWidget>(std::make_unique<GridView>(reg.source, columns()));
        grid->resize(900, 400);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        header = grid->findChild<GridHeaderRow*>();
        box = grid->findChild<GridGroupByBox*>();
        ASSERT_TRUE(header && box);
    }

    GridView& view() { return grid->view(); }

    QPoint headerCentre(int column) const
    {
        // A third of the way into the column keeps the point away from its right edge, where a
        // press starts a resize instead.
        return {grid->columnLeft(column) + grid->view().columnWidth(column) / 3, header->height() / 2};
    }
    // Presses on a header, drags it in steps and lets it go at `target` (in
    // the header row's coordinates), as a hand does.
    void dragHeader(QWidget* from, QPoint start, QPoint target)
    {
        QTest::mousePress(from, Qt::LeftButton, {}, start);
        // A short first step starts the drag before the jump to the target.
        QTest::mouseMove(from, start + QPoint(10, 0));
        QTest::mouseMove(from, target);
        QTest::mouseRelease(from, Qt::LeftButton, {}, target);
    }
    // Maps a point of another widget into header coordinates, since the whole drag is sent to the
    // header.
    QPoint inHeader(QWidget* w, QPoint p) const { return header->mapFromGlobal(w->mapToGlobal(p)); }
};

TEST_F(GridWidgetTest, groupsByAHeaderDraggedIntoTheBoxAndShowsItAgainWhenDraggedBack)
{
    dragHeader(header, headerCentre(DScad), inHeader(box, QPoint(40, box->height() / 2)));
    ASSERT_EQ(view().groupColumns(), std::vector<int>{DScad});
    EXPECT_EQ(view().headerColumns().front(), Descr) << "the grouped column leaves the header row";
    // Three distinct dates, each with a group row plus a footer, give 3 × 2 = 6 lines.
    EXPECT_EQ(view().lineCount(), 6u) << "three collapsed groups, each with its footer";

    // A second level to the right of the first, then the first dragged back.
    dragHeader(header, headerCentre(S), inHeader(box, QPoint(box->width() - 20, box->height() / 2)));
    EXPECT_EQ(view().groupColumns(), (std::vector<int>{DScad, S}));
    // Drags the first box item, D.Scad., back to the start of the data area. The drop point is
    // mapped into box coordinates because this drag is sent to the box.
    const QPoint first = box->itemRect(0).center();
    QTest::mousePress(box, Qt::LeftButton, {}, first);
    QTest::mouseMove(box, first + QPoint(10, 0));
    const QPoint onHeader = box->mapFromGlobal(header->mapToGlobal(QPoint(grid->dataLeft() + 2, header->height() / 2)));
    QTest::mouseMove(box, onHeader);
    QTest::mouseRelease(box, Qt::LeftButton, {}, onHeader);
    EXPECT_EQ(view().groupColumns(), std::vector<int>{S});
    EXPECT_EQ(view().headerColumns().front(), DScad);

    // A click on a header in the box reverses its groups.
    QTest::mouseClick(box, Qt::LeftButton, {}, box->itemRect(0).center());
    // Descending puts "S" before row b's blank, so the first line is the settled group.
    EXPECT_EQ(view().sortOrder(S), SortOrder::Descending);
    EXPECT_EQ(view().groupText(view().line(0)), "S : S");
}

TEST_F(GridWidgetTest, movesAColumnDraggedAlongTheHeaderRow)
{
    // Dropping S just right of the data area's left edge makes it the first header column.
    dragHeader(header, headerCentre(S), QPoint(grid->dataLeft() + 2, header->height() / 2));
    EXPECT_EQ(view().headerColumns().front(), S);
    // Dropped below the grid, a header goes nowhere: columns cannot be hidden.
    dragHeader(header, headerCentre(Descr), QPoint(100, grid->height() + 50));
    // All nine columns stay in the header row.
    EXPECT_EQ(view().headerColumns().size(), 9u);
}

TEST_F(GridWidgetTest, sortsByHeaderClicksWithTheirModifiers)
{
    QTest::mouseClick(header, Qt::LeftButton, {}, headerCentre(Passivo));
    EXPECT_EQ(view().sortOrder(Passivo), SortOrder::Ascending);
    QTest::mouseClick(header, Qt::LeftButton, {}, headerCentre(Passivo));
    // A plain click on the same header flips its order.
    EXPECT_EQ(view().sortOrder(Passivo), SortOrder::Descending);
    QTest::mouseClick(header, Qt::LeftButton, Qt::ShiftModifier, headerCentre(Descr));
    // Shift adds Descrizione as a second key instead of replacing Passivo.
    EXPECT_EQ(view().sortColumns(), (std::vector<int>{Passivo, Descr}));
    // Gas is the only row with a non-zero PASSIVO (30,25), so it leads; the two zeros are then
    // ordered by description.
    EXPECT_EQ(reg.table.textValue(view().line(0).row, kDescrizione), "Gas");
    QTest::mouseClick(header, Qt::LeftButton, Qt::ControlModifier, headerCentre(Passivo));
    // Ctrl removes the clicked column from the keys and keeps the rest.
    EXPECT_EQ(view().sortColumns(), std::vector<int>{Descr});
    QTest::mouseClick(header, Qt::LeftButton, {}, headerCentre(S));
    EXPECT_EQ(view().sortColumns(), std::vector<int>{S});
    // A plain click on another header replaces all keys, which clears Descr's order.
    EXPECT_EQ(view().sortOrder(Descr), SortOrder::None);
}

TEST_F(GridWidgetTest, resizesAColumnByItsRightEdgeDownToTwentyPixels)
{
    const int edge = grid->columnLeft(Descr) + view().columnWidth(Descr);
    const int before = view().columnWidth(Descr);
    // The press lands exactly on the column's right edge, which starts a resize.
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(edge, 5));
    QTest::mouseMove(header, QPoint(edge + 40, 5));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(edge + 40, 5));
    EXPECT_EQ(view().columnWidth(Descr), before + 40);
    const int newEdge = grid->columnLeft(Descr) + view().columnWidth(Descr);
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(newEdge, 5));
    // Dragging the edge far past the column's left side is held at the minimum width.
    QTest::mouseMove(header, QPoint(0, 5));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(0, 5));
    EXPECT_EQ(view().columnWidth(Descr), GridView::kMinColumnWidth);
    EXPECT_EQ(view().sortColumns().size(), 0u) << "a resize is no click";
}

TEST_F(GridWidgetTest, deletesTheFocusedRowAtOnceWithDeleteOrCtrlDelete)
{
    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(200, grid->rowHeight() + 3));
    ASSERT_EQ(reg.table.currentRow(), b);
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ShiftModifier);
    QTest::keyClick(grid.get(), Qt::Key_Insert);
    EXPECT_EQ(reg.table.recordCount(), 3u) << "Shift+Delete and Insert do nothing";
    QTest::keyClick(grid.get(), Qt::Key_Delete);
    EXPECT_FALSE(reg.table.rowExists(b));
    // Row a keeps its 100,00 and row c adds 0,00.
    EXPECT_EQ(view().footerText(Attivo), "100,00");
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(reg.table.recordCount(), 1u);
    QTest::keyClick(grid.get(), Qt::Key_Delete);
    QTest::keyClick(grid.get(), Qt::Key_Delete);  // on an empty table: nothing
    EXPECT_EQ(reg.table.recordCount(), 0u);
    // An empty table shows no sum at all rather than 0,00.
    EXPECT_EQ(view().footerText(Attivo), "");
}

TEST_F(GridWidgetTest, copiesCaptionsAndTheFocusedRowWithCtrlCAndCtrlInsert)
{
    grid->setFocus();
    QTest::keyClick(grid.get(), Qt::Key_End);
    ASSERT_EQ(reg.table.currentRow(), c);
    QApplication::clipboard()->clear();
    QTest::keyClick(grid.get(), Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C gives the caption line and then the focused row. Cells are tab-separated, each line
    // ends in CR LF, amounts have two decimals and empty cells stay as empty fields.
    EXPECT_EQ(QApplication::clipboard()->text(),
              "D.Scad.\tDescrizione\tN.Doc.\tD.Doc.\tT.Doc.\tATTIVO\tPASSIVO\tSALDO\tS\r\n"
              "30/06/2005\tGas\t\t\t30,25\t0,00\t30,25\t-30,25\tS\r\n");
    QTest::keyClick(grid.get(), Qt::Key_Home);
    QTest::keyClick(grid.get(), Qt::Key_Insert, Qt::ControlModifier);
    // Ctrl+Insert copies the same way; only the row part is checked here.
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith("\r\n01/06/2005\tAffitto\t10\t\t100,00\t100,00\t0,00\t100,00\tS\r\n"));
}

TEST_F(GridWidgetTest, movesTheFocusWithTheKeysAndOpensGroupsWithTheirButtons)
{
    grid->setFocus();
    QTest::keyClick(grid.get(), Qt::Key_Home);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(reg.table.currentRow(), b);
    // PageDown stops on the last of the three rows.
    QTest::keyClick(grid.get(), Qt::Key_PageDown);
    EXPECT_EQ(reg.table.currentRow(), c);
    QTest::keyClick(grid.get(), Qt::Key_PageUp);
    EXPECT_EQ(reg.table.currentRow(), a);

    view().groupBy(DScad, 0);
    const int y = 2 * grid->rowHeight() + 3;  // the second group row, after the first group's footer
    // Just right of the row indicator is the group row's button, which expands that group.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(GridWidget::kIndicatorWidth + 5, y));
    ASSERT_TRUE(view().expanded(view().line(2)));
    // The expanded group's only row, b, follows its group row.
    EXPECT_EQ(view().line(3).row, b);
    QTest::keyClick(grid.get(), Qt::Key_Down);  // from the group row to its row
    EXPECT_EQ(reg.table.currentRow(), b);
}

TEST_F(GridWidgetTest, showsACutCaptionWholeAsAHint)
{
    // The tool-tip event is sent straight to the header instead of waiting for a hover.
    QHelpEvent whole(QEvent::ToolTip, headerCentre(NDoc), header->mapToGlobal(headerCentre(NDoc)));
    QApplication::sendEvent(header, &whole);
    EXPECT_TRUE(QToolTip::text().isEmpty()) << "a caption that fits has no hint";
    // A 30-pixel column cuts the caption, so its whole text becomes the hint.
    view().resizeColumn(Descr, 30);
    QHelpEvent cut(QEvent::ToolTip, headerCentre(Descr), header->mapToGlobal(headerCentre(Descr)));
    QApplication::sendEvent(header, &cut);
    EXPECT_EQ(QToolTip::text(), "Descrizione");
    QToolTip::hideText();
}

TEST(NumberFitTest, aNumberShowsWholeOrAsOverflowMarksNeverCut)
{
    const QFontMetrics metrics(QApplication::font());
    const QString number = QStringLiteral("50048451,40");
    // Widths are measured in the application font, so the cases hold for whatever font is in use.
    const int whole = metrics.horizontalAdvance(number);
    const int mark = metrics.horizontalAdvance(QLatin1Char('#'));
    struct Case {
        int width;
        QString shown;
    };
    // A number never shows in part. One pixel short of its full width gives as many marks as fit
    // whole, since the integer division drops a partial mark, and less than one mark's width gives
    // nothing.
    const Case cases[] = {
        {whole + 20, number},
        {whole, number},
        {whole - 1, QString((whole - 1) / mark, QLatin1Char('#'))},
        {mark * 3, QStringLiteral("###")},
        {mark - 1, QString()},
        {0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(platform::qt::shownNumber(number, metrics, c.width), c.shown);
        // numberFits is true exactly when the number is shown whole.
        EXPECT_EQ(platform::qt::numberFits(number, metrics, c.width), c.shown == number);
    }
}

TEST(NumberFitTest, aTextTooWideEndsInAnEllipsis)
{
    const QFontMetrics metrics(QApplication::font());
    const QString text = QStringLiteral("Fattura fornitore Rossi dicembre");
    const int whole = metrics.horizontalAdvance(text);
    struct Case {
        int width;
        bool cut;
    };
    // Exactly the full width still fits, and one pixel less already cuts.
    for (const Case c : {Case{whole + 20, false}, Case{whole, false}, Case{whole - 1, true}, Case{whole / 2, true}}) {
        SCOPED_TRACE(c.width);
        const QString shown = platform::qt::shownText(text, metrics, c.width);
        if (!c.cut) {
            EXPECT_EQ(shown, text);
            continue;
        }
        // 0x2026 is the horizontal ellipsis.
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(text.startsWith(shown.chopped(1))) << "the start of the text, then the mark";
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
    }
}

TEST_F(GridWidgetTest, givesANumberThatDoesNotFitItsCellWholeAsAHint)
{
    // Its active amount of 1000000 is too wide for a 30-pixel column, both in its cell and in the
    // sums.
    const RowId big = reg.add({"02/06/2005", "Grande", "", "", "1000000", "1000000", "0", "1000000", "S", "050602000000"});
    // Grouping by S and expanding puts a group footer line after each group's rows.
    view().groupBy(S, 0);
    view().expandAll();
    // The places a number shows: a data cell, a group footer's sum, the footer's sum.
    enum class Place { Cell, GroupFooter, Footer };
    struct Case {
        const char* name;
        int column;
        int width;
        Place place;
        QString hint;  // empty: it fits, no hint
    };
    // The settled group holds a, c and big, so its sum is 100 + 0 + 1000000 = 1000100,00. The
    // footer adds b's 20,50 to give 1000120,50.
    const Case cases[] = {
        {"a wide amount column", Attivo, 120, Place::Cell, QString()},
        {"a narrowed amount column", Attivo, 30, Place::Cell, QStringLiteral("1000000,00")},
        {"a narrowed date column", DScad, 30, Place::Cell, QStringLiteral("02/06/2005")},
        {"a wide text column", Descr, 200, Place::Cell, QString()},
        {"a narrowed text column: cut with a mark, whole in the hint", Descr, 30, Place::Cell, QStringLiteral("Grande")},
        {"a wide group sum", Attivo, 120, Place::GroupFooter, QString()},
        {"a narrowed group sum", Attivo, 30, Place::GroupFooter, QStringLiteral("1000100,00")},
        {"a wide footer sum", Attivo, 120, Place::Footer, QString()},
        {"a narrowed footer sum", Attivo, 30, Place::Footer, QStringLiteral("1000120,50")},
    };
    // The footer is the child widget near the grid's bottom centre, apart from the viewport.
    QWidget* footer = grid->childAt(grid->width() / 2, grid->height() - 5);
    ASSERT_TRUE(footer && footer != grid->viewport());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QToolTip::hideText();  // it fades out
        // A tip still fading could leave old text for the check, so the loop waits until it is
        // gone.
        ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }, 3000));
        view().resizeColumn(c.column, c.width);
        QWidget* target = c.place == Place::Footer ? footer : grid->viewport();
        // For the footer the point is at half its height; data lines are placed by their row
        // position in the viewport.
        int y = footer->height() / 2;
        if (c.place != Place::Footer) {
            // The line of the big row, or the footer of its group.
            std::size_t line = 0;
            while (line < view().lineCount() && view().line(line).row != big) ++line;
            if (c.place == Place::GroupFooter)
                while (line < view().lineCount() && view().line(line).kind != platform::grid::LineKind::GroupFooter) ++line;
            ASSERT_LT(line, view().lineCount());
            y = static_cast<int>(line) * grid->rowHeight() + grid->rowHeight() / 2;
        }
        const QPoint at(grid->columnLeft(c.column) + view().columnWidth(c.column) / 2, y);
        QHelpEvent help(QEvent::ToolTip, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &help);
        EXPECT_EQ(QToolTip::text(), c.hint);
    }
    QToolTip::hideText();
}

// A description that looks like markup shows in its hint as typed: no bold,
// no picture loaded from the disk, nothing of it dropped.
TEST_F(GridWidgetTest, showsACutDescriptionLetterForLetterInItsHint)
{
    // Tags, an image path and an entity reference, each of which markup would render, load or
    // collapse, plus one plain text.
    const char* descriptions[] = {
        "<b>Fattura</b> Rossi & figli",
        "Acconto <img src=\"/usr/share/pixmaps/debian-logo.png\"> saldo a fine mese",
        "<p>Due  spazi &amp; un'entita'</p>",
        "Fattura Rossi, dicembre 2005, da pagare",
    };
    view().resizeColumn(Descr, 30);
    for (const char* text : descriptions) {
        SCOPED_TRACE(text);
        // Each text goes in as a new register row, and its line is then searched for because the
        // view places it by its own order.
        const RowId row = reg.add({"01/01/2000", text, "", "", "", "", "", "", "", "000101000000"});
        std::size_t line = 0;
        while (line < view().lineCount() && view().line(line).row != row) ++line;
        ASSERT_LT(line, view().lineCount());
        QToolTip::hideText();  // it fades out
        ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }, 3000));
        const QPoint at(grid->columnLeft(Descr) + 10, static_cast<int>(line) * grid->rowHeight() + grid->rowHeight() / 2);
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &help);
        EXPECT_EQ(shownHint(QToolTip::text()).toStdString(), text);
    }
    QToolTip::hideText();
}

TEST_F(GridWidgetTest, highlightsTheFocusedRowOnlyWhileTheGridHasTheFocus)
{
    // Right of the description's text, in the focused row.
    const QPoint inFocusedRow(grid->columnLeft(Descr) + view().columnWidth(Descr) - 10,
                            static_cast<int>(view().focusedLine()) * grid->rowHeight() + grid->rowHeight() / 2);
    const QColor highlight = grid->palette().color(QPalette::Highlight);
    // Qt gives keyboard focus only inside an active window, so the window is activated and awaited
    // first.
    grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    grid->setFocus();
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->viewport()->grab().toImage().pixelColor(inFocusedRow), highlight);
    grid->clearFocus();
    // Without focus, the same row is painted without the highlight colour.
    EXPECT_NE(grid->viewport()->grab().toImage().pixelColor(inFocusedRow), highlight);
}

} // namespace
