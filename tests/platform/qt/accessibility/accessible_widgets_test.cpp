// The program's own widgets as a screen reader finds them through the
// toolkit's accessibility interfaces: the grid as a table, its headers,
// footer and group-by box, the edits with drop-downs, the split button, the
// link and the captioned panels.
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grid_test_table.h"
#include "platform/grid/grid_view.h"
#include "platform/qt/accessibility/accessibility.h"
#include "platform/qt/accessibility/edit_accessible.h"
#include "platform/qt/accessibility/report_page_caret.h"
#include "platform/qt/controls/calculator.h"
#include "platform/qt/controls/calculator_edit.h"
#include "platform/qt/controls/date_edit.h"
#include "platform/qt/grid/grid_widget.h"
#include "platform/qt/controls/hyperlink_field.h"
#include "platform/qt/controls/panel.h"
#include "platform/qt/controls/split_button.h"

namespace {

using namespace gridtest;
using platform::qt::GridWidget;

// Asks Qt's factories, including those install() adds, for the object's interface; Qt caches and
// owns what it returns, so callers never delete it.
QAccessibleInterface* of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// A window of the program's own, made straight from a plain widget.
class MainWindow : public QWidget {
    Q_OBJECT
};

// Each test gets a register of three lines, a grid over it shown on screen, and the grid's
// interface, which must be a table.
struct AccessibleGridTest : ::testing::Test {
    Register reg;
    RowId a = reg.add({"01/06/2005", "Affitto", "", "10", "100", "100", "0", "100", "S", "050601000000"});
    // This line leaves several fields empty and writes its amount as "20,5", so the tests see both
    // the shown formatting and the text of an empty cell.
    RowId b = reg.add({"15/06/2005", "Luce", "", "2", "", "20,5", "0", "", " ", "050615000000"});
    RowId c = reg.add({"30/06/2005", "Gas", "", "", "30,25", "0", "30,25", "-30,25", "S", "050630000000"});
    std::unique_ptr<GridWidget> grid;
    QAccessibleInterface* table = nullptr;

    void SetUp() override
    {
        platform::qt::accessibility::install();
        // The view is made over the register's source, so lines added to reg later show up in the
        // grid.
        grid = std::make_unique<GridWidget>(std::make_unique<GridView>(reg.source, columns()));
        grid->resize(900, 400);
        grid->show();
        // Waits until the window is on screen, so layout, visible lines and focus are settled
        // before any test reads them.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        table = of(grid.get());
        // Every helper below goes through tableInterface(), so a grid that is not a table stops
        // the test here.
        ASSERT_TRUE(table && table->tableInterface());
    }

    QAccessibleTableInterface* t() const { return table->tableInterface(); }
    // The cell must exist: positions out of range give a null cell.
    QString cell(int row, int column) const { return t()->cellAt(row, column)->text(QAccessible::Name); }
    QStringList children(QAccessibleInterface* parent) const
    {
        QStringList names;
        // Names of the direct children in order, used for the footer's sums and the group-by box's
        // entries.
        for (int i = 0; i < parent->childCount(); ++i) names << parent->child(i)->text(QAccessible::Name);
        return names;
    }
    QAccessibleInterface* childWithRole(QAccessible::Role role) const
    {
        // First direct child of the table with that role, or nullptr; the footer and the group-by
        // box are found this way.
        for (int i = 0; i < table->childCount(); ++i)
            if (table->child(i)->role() == role) return table->child(i);
        return nullptr;
    }
};

TEST_F(AccessibleGridTest, showsTheLinesAsRowsTheHeaderColumnsAsColumnsAndTheTextsAsShown)
{
    EXPECT_EQ(table->role(), QAccessible::Table);
    // The three register lines and the nine columns; headers and footer are children but not rows.
    EXPECT_EQ(t()->rowCount(), 3);
    EXPECT_EQ(t()->columnCount(), 9);
    struct Case {
        int row, column;
        const char* text;
    };
    // Cells read as shown, not as stored: the amount "20,5" reads "20,50", and an empty field
    // reads "vuoto".
    const Case cases[] = {
        {0, DScad, "01/06/2005"}, {0, Descr, "Affitto"}, {1, Attivo, "20,50"},
        {2, Saldo, "-30,25"},     {2, S, "S"},           {1, NDoc, "2"},   {2, NDoc, "vuoto"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(cell(k.row, k.column), k.text);
        QAccessibleTableCellInterface* cellIface = t()->cellAt(k.row, k.column)->tableCellInterface();
        ASSERT_TRUE(cellIface);
        EXPECT_EQ(cellIface->rowIndex(), k.row);
        EXPECT_EQ(cellIface->columnIndex(), k.column);
        // What a reader reads as the cell's column header.
        ASSERT_EQ(cellIface->columnHeaderCells().size(), 1);
        // Each cell names exactly one header, the caption of its own column.
        EXPECT_EQ(cellIface->columnHeaderCells()[0]->text(QAccessible::Name).toStdString(),
                  columns()[k.column].caption);
    }
    // One past the last row and one past the last column give no cell.
    EXPECT_EQ(t()->cellAt(3, 0), nullptr);
    EXPECT_EQ(t()->cellAt(0, 9), nullptr);
}

TEST_F(AccessibleGridTest, everyChildKnowsItsPlaceWithAndWithoutGroupsAndAfterColumnsMove)
{
    auto checkTree = [&](const char* when) {
        SCOPED_TRACE(when);
        // The table has more children than cells, since headers, footer and group-by box are
        // children too.
        ASSERT_GT(table->childCount(), t()->rowCount() * t()->columnCount());
        for (int i = 0; i < table->childCount(); ++i) {
            QAccessibleInterface* child = table->child(i);
            ASSERT_TRUE(child) << i;
            // indexOfChild must undo child() at every index and every child must name the table as
            // parent, or a reader walking the tree loses its place.
            EXPECT_EQ(table->indexOfChild(child), i) << i;
            EXPECT_EQ(child->parent(), table) << i;
            for (int j = 0; j < child->childCount(); ++j) {
                EXPECT_EQ(child->child(j)->parent(), child) << i << "/" << j;
                EXPECT_EQ(child->indexOfChild(child->child(j)), j) << i << "/" << j;
            }
        }
    };
    checkTree("plain");
    // Grouping by S adds group and footer rows, and opening the first group shows its lines, so
    // the tree is checked with every kind of row.
    grid->view().groupBy(S, 0);
    grid->view().setExpanded(0, true);
    checkTree("grouped");
    // Moving SALDO to the front makes the shown order differ from the column numbers.
    grid->view().moveColumn(Saldo, 0);
    checkTree("moved");
}

TEST_F(AccessibleGridTest, groupRowsReadTheirTextAndOpenAndCloseThroughTheirAction)
{
    grid->view().groupBy(S, 0);
    // S holds "S", " " and "S", so there are two groups, each closed with its footer: 4 rows.
    ASSERT_EQ(t()->rowCount(), 4) << "two closed groups with their footers";
    QAccessibleInterface* group = t()->cellAt(0, 0);
    // Its text, then the sums of its footer with their captions.
    const QString groupText = QString::fromStdString(grid->view().groupText(grid->view().line(0)));
    // The group row reads its own text, then its footer's sums, each behind its caption.
    EXPECT_TRUE(group->text(QAccessible::Name).startsWith(groupText + ", ATTIVO ")) << group->text(QAccessible::Name).toStdString();
    EXPECT_TRUE(group->state().expandable);
    EXPECT_TRUE(group->state().collapsed);
    ASSERT_TRUE(group->actionInterface());
    // The first action toggles the group, as a click on it does.
    group->actionInterface()->doAction(group->actionInterface()->actionNames().value(0));
    EXPECT_TRUE(group->state().expanded);
    // The opened group holds one line, Luce, so there is one row more.
    EXPECT_EQ(t()->rowCount(), 5) << "the open group shows its row";
    EXPECT_EQ(cell(1, 1), "Luce");
    // The sums of a group footer, under their columns, with their captions;
    // the footer says what it is.
    const QString sum = QString::fromStdString(grid->view().groupFooterText(grid->view().line(2), Attivo));
    EXPECT_FALSE(sum.isEmpty());
    // A footer cell reads its column's caption before its sum, and its first cell names the row.
    EXPECT_EQ(cell(2, Attivo), "ATTIVO " + sum);
    EXPECT_EQ(cell(2, 0), "Totali del gruppo");
}

TEST_F(AccessibleGridTest, headersCarryTheirCaptionsAndFilterButtonsAndTheFooterItsSums)
{
    const QStringList captions{"D.Scad.", "Descrizione", "N.Doc.", "D.Doc.", "T.Doc.", "ATTIVO", "PASSIVO", "SALDO", "S"};
    QStringList headers;
    for (int column = 0; column < t()->columnCount(); ++column) {
        headers << t()->columnDescription(column);
        // A column's header is reached through the first row's cell in that column.
        QAccessibleInterface* header = t()->cellAt(0, column)->tableCellInterface()->columnHeaderCells().value(0);
        ASSERT_EQ(header->role(), QAccessible::ColumnHeader);
        ASSERT_EQ(header->childCount(), 1);
        // The header's only child is its filter button, described by the column's caption.
        EXPECT_EQ(header->child(0)->role(), QAccessible::ButtonMenu);
        EXPECT_EQ(header->child(0)->text(QAccessible::Description), captions[column]);
    }
    EXPECT_EQ(headers, captions);

    // The filter button does what a click on it does.
    int filtered = -1;
    QObject::connect(grid.get(), &GridWidget::filterButtonClicked, [&](int column) { filtered = column; });
    QAccessibleInterface* button = t()->cellAt(0, Descr)->tableCellInterface()->columnHeaderCells()[0]->child(0);
    // Pressing through accessibility emits the same filterButtonClicked signal as a mouse click.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(filtered, Descr);

    QAccessibleInterface* footer = childWithRole(QAccessible::Footer);
    ASSERT_TRUE(footer);
    // Totals of the three amount columns: ATTIVO 100 + 20,5 + 0 = 120,50, PASSIVO 30,25, SALDO 100
    // − 30,25 = 69,75.
    EXPECT_EQ(children(footer), (QStringList{"120,50", "30,25", "69,75"}));
    // A new line with 9,5 under ATTIVO raises its total to 130,00, read through the same footer
    // interface.
    reg.add({"01/07/2005", "Acqua", "", "", "", "9,5", "0", "", " ", "050701000000"});
    EXPECT_EQ(children(footer).value(0), "130,00") << "sums are read as they are now";
}

// What a screen reader reads of a row: every cell, an empty one as such; a
// group row with its sums; the footer with its captions. (That the cells
// are made anew after a change, and what the keys say, is heard by the
// test with Orca: both need a screen reader on the accessibility bus.)
TEST_F(AccessibleGridTest, readsEveryCellAGroupRowsSumsAndTheTotalsAndMakesNewCellsForNewLines)
{
    struct Case {
        int row, column;
        const char* name;
    };
    const Case cases[] = {
        {0, Descr, "Affitto"},
        {2, NDoc, "vuoto"},
        {1, Attivo, "20,50"},
    };
    for (const Case& c : cases) EXPECT_EQ(cell(c.row, c.column), c.name) << c.row << "," << c.column;

    QAccessibleInterface* footer = childWithRole(QAccessible::Footer);
    ASSERT_TRUE(footer);
    // The footer's name joins its label and each sum with its caption, separated by ", ".
    EXPECT_EQ(footer->text(QAccessible::Name), "Totali, ATTIVO 120,50, PASSIVO 30,25, SALDO 69,75");

    // The first click sorts Descr ascending, leaving Affitto on top; the second turns it
    // descending, so Luce, last in order, comes first.
    grid->view().clickHeader(Descr, GridView::ClickModifier::None);
    EXPECT_EQ(cell(0, Descr), "Affitto");
    grid->view().clickHeader(Descr, GridView::ClickModifier::None);
    EXPECT_EQ(cell(0, Descr), "Luce") << "sorted down";

    grid->view().groupBy(S, 0);
    QAccessibleInterface* group = t()->cellAt(0, 0);
    EXPECT_TRUE(group->text(QAccessible::Name).contains(", ATTIVO ")) << group->text(QAccessible::Name).toStdString();
    // A group row spans the grid in one cell; the other cells of its row exist but are invisible.
    EXPECT_TRUE(t()->cellAt(0, 1)->state().invisible) << "a group row is one cell wide";
}

// The keys for what the mouse does on the headers act on the focused column.
TEST_F(AccessibleGridTest, keysSortGroupAndOpenTheFilterOfTheFocusedColumn)
{
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }));
    // Home then Right puts the focused column on the second header column, Descr.
    QTest::keyClick(grid.get(), Qt::Key_Home);
    QTest::keyClick(grid.get(), Qt::Key_Right);
    QCoreApplication::processEvents();
    int filtered = -1, removed = 0;
    QObject::connect(grid.get(), &GridWidget::filterButtonClicked, [&](int column) { filtered = column; });
    QObject::connect(grid.get(), &GridWidget::filterRemoveRequested, [&] { ++removed; });

    // F5 sorts ascending, F5 again descending, and Ctrl+F5 removes the sort.
    QTest::keyClick(grid.get(), Qt::Key_F5);
    EXPECT_EQ(grid->view().sortOrder(Descr), platform::grid::SortOrder::Ascending);
    QTest::keyClick(grid.get(), Qt::Key_F5);
    EXPECT_EQ(grid->view().sortOrder(Descr), platform::grid::SortOrder::Descending);
    QTest::keyClick(grid.get(), Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(grid->view().sortOrder(Descr), platform::grid::SortOrder::None);
    // F4 and Alt+Down both open the filter, through the same signal as the filter button.
    QTest::keyClick(grid.get(), Qt::Key_F4);
    EXPECT_EQ(filtered, Descr);
    filtered = -1;
    QTest::keyClick(grid.get(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(filtered, Descr);
    EXPECT_EQ(grid->view().focusedLine(), 0u) << "Alt+Down does not move the row";
    // Shift+F4 asks for the column's filter to be removed.
    QTest::keyClick(grid.get(), Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(removed, 1);
    // F6 groups by the focused column, which leaves the header.
    QTest::keyClick(grid.get(), Qt::Key_F6);
    EXPECT_EQ(grid->view().groupColumns(), std::vector<int>{Descr});
    // The focus goes to the column that took the grouped one's place, so
    // that a second F6 groups inside the first.
    EXPECT_EQ(grid->focusedColumn(), NDoc);
    QTest::keyClick(grid.get(), Qt::Key_F6);
    EXPECT_EQ(grid->view().groupColumns(), (std::vector<int>{Descr, NDoc}));
    EXPECT_EQ(grid->focusedColumn(), DDoc);
    // Each Shift+F6 takes one grouping away, so two clear both.
    for (int i = 0; i < 2; ++i) QTest::keyClick(grid.get(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(grid->view().groupColumns().empty());
    // From the last column, to the one before it.
    QTest::keyClick(grid.get(), Qt::Key_Home);
    // Eight steps right from the first column reach the ninth, the last.
    for (int i = 0; i < 8; ++i) QTest::keyClick(grid.get(), Qt::Key_Right);
    const std::vector<int> header = grid->view().headerColumns();
    ASSERT_EQ(grid->focusedColumn(), header.back());
    // With no column after the grouped one, the focus goes to the one before it.
    QTest::keyClick(grid.get(), Qt::Key_F6);
    EXPECT_EQ(grid->focusedColumn(), header[header.size() - 2]);
    QTest::keyClick(grid.get(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(grid->view().groupColumns().empty());
    // The keys are told in the table's description, where a reader finds them.
    EXPECT_TRUE(table->text(QAccessible::Description).contains("F5")) << "the keys are in the table's description";
}

// A register far longer than the screen: the table counts every line as a
// row, but only the cells of the lines on screen are its children, so that
// a screen reader walking them (flat review) costs what a screen costs.
TEST_F(AccessibleGridTest, aLongRegisterHasEveryLineAsARowAndTheLinesOnScreenAsChildren)
{
    for (int i = 0; i < 5000; ++i) {
        // Each line gets its own key, the base plus i.
        const std::string key = std::to_string(100000000000LL + i);
        reg.add({"01/07/2005", "Riga", "", "", "", "1", "0", "1", " ", key.c_str()});
    }
    // Lets the grid take in the new lines before the counts are read.
    QCoreApplication::processEvents();
    // 3 + 5000 lines, every one of them a row.
    ASSERT_EQ(t()->rowCount(), 5003);
    // One more than the lines fully shown, for a line cut off at the bottom.
    const int onScreen = grid->visibleLineCount() + 1;
    auto checkChildren = [&](const char* when) {
        SCOPED_TRACE(when);
        const int first = grid->firstVisibleLine();
        int cells = 0;
        for (int i = 0; i < table->childCount(); ++i) {
            QAccessibleInterface* child = table->child(i);
            ASSERT_TRUE(child) << i;
            EXPECT_EQ(table->indexOfChild(child), i) << i;
            if (QAccessibleTableCellInterface* cell = child->tableCellInterface()) {
                ++cells;
                // Every cell child lies in a row on screen, from firstVisibleLine to onScreen rows
                // further.
                EXPECT_GE(cell->rowIndex(), first) << i;
                EXPECT_LT(cell->rowIndex(), first + onScreen) << i;
            }
        }
        EXPECT_GT(cells, 0);
        // At most a full screen of cells, onScreen × 9.
        EXPECT_LE(cells, onScreen * t()->columnCount());
    };
    checkChildren("at the top");

    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }));
    grid->view().focusLine(4000);
    QCoreApplication::processEvents();
    ASSERT_GT(grid->firstVisibleLine(), 3000);
    checkChildren("far down");
    QAccessibleInterface* focused = table->focusChild();
    ASSERT_TRUE(focused);
    // Even far down, the focused cell is a child, reachable by its index.
    EXPECT_EQ(focused->tableCellInterface()->rowIndex(), 4000);
    EXPECT_EQ(table->child(table->indexOfChild(focused))->tableCellInterface()->rowIndex(), 4000);
    // A line off screen is still a row of the table, only no child.
    QAccessibleInterface* top = t()->cellAt(10, Descr);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->tableCellInterface()->rowIndex(), 10);
    EXPECT_EQ(table->indexOfChild(top), -1);
}

// (That each move is told to the accessibility bus is seen by the test of
// the whole program under a screen reader's bus.)
TEST_F(AccessibleGridTest, theFocusedRowIsTheSelectedOneAndTheFocusedCellFollowsTheArrows)
{
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }));
    // Home puts the focus on row 0 in the first column.
    QTest::keyClick(grid.get(), Qt::Key_Home);
    QCoreApplication::processEvents();

    struct Step {
        Qt::Key key;
        int row, column;
        const char* text;
    };
    const Step steps[] = {
        {Qt::Key_Down, 1, DScad, "15/06/2005"},
        {Qt::Key_Right, 1, Descr, "Luce"},
        {Qt::Key_Down, 2, Descr, "Gas"},
        {Qt::Key_Up, 1, Descr, "Luce"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        QTest::keyClick(grid.get(), s.key);
        QCoreApplication::processEvents();
        // After every move the focused row is the only selected row.
        EXPECT_EQ(t()->selectedRows(), QList<int>{s.row});
        QAccessibleInterface* focused = table->focusChild();
        ASSERT_TRUE(focused);
        EXPECT_TRUE(focused->state().focused);
        EXPECT_EQ(focused->tableCellInterface()->rowIndex(), s.row);
        EXPECT_EQ(focused->tableCellInterface()->columnIndex(), s.column);
        EXPECT_EQ(focused->text(QAccessible::Name), s.text);
        // The focused child and the cell at the same place share one child index.
        EXPECT_EQ(table->indexOfChild(focused), table->indexOfChild(t()->cellAt(s.row, s.column)));
    }
    // A screen reader may move the focused row too.
    EXPECT_TRUE(t()->selectRow(0));
    EXPECT_EQ(grid->view().focusedLine(), 0u);
}

TEST_F(AccessibleGridTest, theGroupByBoxListsTheGroupedColumnsAndTurnsTheirOrder)
{
    QAccessibleInterface* box = childWithRole(QAccessible::Grouping);
    ASSERT_TRUE(box);
    // Nothing is grouped, so the box lists nothing and describes the hint it shows.
    EXPECT_EQ(box->childCount(), 0);
    EXPECT_FALSE(box->text(QAccessible::Description).isEmpty()) << "the hint it shows when empty";
    // A header offers grouping, which a keyboard cannot do by dragging.
    QAccessibleInterface* header = t()->cellAt(0, S)->tableCellInterface()->columnHeaderCells()[0];
    // The header's second action groups by its column.
    header->actionInterface()->doAction(header->actionInterface()->actionNames().value(1));
    EXPECT_EQ(grid->view().groupColumns(), std::vector<int>{S});
    ASSERT_EQ(children(box), QStringList{"S"});
    const auto before = grid->view().sortOrder(S);
    // Pressing a box entry turns that grouping's sort order.
    box->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_NE(grid->view().sortOrder(S), before);
    // The entry's second action removes the grouping.
    box->child(0)->actionInterface()->doAction(box->child(0)->actionInterface()->actionNames().value(1));
    EXPECT_TRUE(grid->view().groupColumns().empty());
}

TEST(AccessibleAmount, theShownAmountIsReadAsANumber)
{
    struct Case {
        const char* shown;
        char decimal;
        double value;  // NaN: no value
    };
    // The separator other than the decimal groups thousands: with ',' "1.234,50" is 1234.5, and
    // with '.' so is "1,234.50"; empty text or letters give an invalid variant.
    const Case cases[] = {
        {"1.234,50", ',', 1234.5}, {"-1.500,50", ',', -1500.5}, {"12", ',', 12},
        {"1,234.50", '.', 1234.5}, {"", ',', std::nan("")},     {"abc", ',', std::nan("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const QVariant v = platform::qt::accessibility::shownAmount(QString::fromLatin1(c.shown), c.decimal);
        // NaN never equals itself, so the cases without a value are checked by validity.
        if (std::isnan(c.value)) {
            EXPECT_FALSE(v.isValid());
        }
        else EXPECT_DOUBLE_EQ(v.toDouble(), c.value);
    }
}

// Two bound edits, a date and an amount, each under a caption label in one window, over a
// two-field in-memory table.
struct AccessibleEditsTest : ::testing::Test {
    // Before the widgets, as in the program: some are asked of while being made.
    bool installed = (platform::qt::accessibility::install(), true);
    platform::MemTable table{{{"When", platform::FieldType::Date, 0}, {"Sum", platform::FieldType::Amount, 0}}};
    platform::DataSource source{&table};
    // The window owns the captions and edits through their parent and is destroyed before source
    // and table, which are declared earlier.
    QWidget window;
    QLabel* whenCaption = new QLabel(QStringLiteral("Data Scadenza"), &window);
    platform::qt::DbDateEdit* when = new platform::qt::DbDateEdit(&window);
    QLabel* sumCaption = new QLabel(QStringLiteral("ATTIVO"), &window);
    platform::qt::DbCalcEdit* sum = new platform::qt::DbCalcEdit(&window);

    void SetUp() override
    {
        platform::qt::accessibility::install();
        // Italian settings: comma decimals and dot thousands, as the expected texts show.
        setCurrentRegional(platform::RegionalSettings::italian());
        table.open();
        auto* column = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{whenCaption, when, sumCaption, sum}) column->addWidget(w);
        // A label's buddy gives the edit its accessible name, the caption's text.
        whenCaption->setBuddy(when);
        sumCaption->setBuddy(sum);
        when->setDataBinding(&source, "when");
        sum->setDataBinding(&source, "sum");
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // Unbinds while the source still exists, before the members are destroyed in reverse
        // order.
        when->setDataBinding(nullptr, {});
        sum->setDataBinding(nullptr, {});
    }
};

TEST_F(AccessibleEditsTest, areEditableTextsNamedByTheirCaptionsThatTakeTextAsTyped)
{
    // append() starts a new record, so the edits take text.
    table.append();
    struct Case {
        platform::qt::DbLineEdit* edit;
        const char* name;
        const char* typed;
        bool hasValue;
    };
    // The date edit has no value interface; the amount edit has one.
    const Case cases[] = {{when, "Data Scadenza", "05/03/2030", false}, {sum, "ATTIVO", "1234,5", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* iface = of(c.edit);
        EXPECT_EQ(iface->role(), QAccessible::EditableText);
        EXPECT_EQ(iface->text(QAccessible::Name), c.name);
        EXPECT_TRUE(iface->state().editable);
        EXPECT_TRUE(iface->state().hasPopup);
        ASSERT_TRUE(iface->textInterface() && iface->editableTextInterface());
        c.edit->setFocus();
        // Inserting at 0 into the empty edit is how a reader types, and it must count as typing.
        iface->editableTextInterface()->insertText(0, QString::fromLatin1(c.typed));
        EXPECT_EQ(iface->textInterface()->text(0, iface->textInterface()->characterCount()), c.typed);
        EXPECT_TRUE(c.edit->isEdited()) << "counts as typed, so it is written like typing";
        EXPECT_EQ(iface->valueInterface() != nullptr, c.hasValue);
        // Where its characters stand, asked without disturbing a selection.
        c.edit->setSelection(1, 3);
        QAccessibleTextInterface* text = iface->textInterface();
        const QRect first = text->characterRect(0), second = text->characterRect(1);
        EXPECT_GT(first.width(), 0);
        // QRect::right() is left + width − 1, so the second character begins on the pixel after
        // the first ends.
        EXPECT_EQ(second.left(), first.right() + 1);
        // characterRect is in screen coordinates; mapped back, it lies inside the edit.
        EXPECT_TRUE(c.edit->rect().contains(c.edit->mapFromGlobal(first.center())));
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        // setSelection(1, 3) starts at 1 with length 3, so the interface gives 1 to 4, end
        // excluded; asking for character rectangles left it as it was.
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 4));
        EXPECT_EQ(c.edit->selectedText(), QString::fromLatin1(c.typed).mid(1, 3));
        // One run of (no) attributes over the whole text: a screen reader
        // that reads a line run by run then says its last character too.
        text->attributes(2, &start, &end);
        // A single run over the whole text, asked from inside it at offset 2.
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, text->characterCount()));
        // The drop-down opens through its action, and its button says what it opens.
        ASSERT_TRUE(iface->actionInterface());
        EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        // The first child is the drop-down's button.
        QAccessibleInterface* button = iface->child(0);
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->text(QAccessible::Name).isEmpty());
    }
    EXPECT_DOUBLE_EQ(of(sum)->valueInterface()->currentValue().toDouble(), 1234.5);
    // Setting 99.5 through the value interface shows "99,50" under the Italian settings.
    of(sum)->valueInterface()->setCurrentValue(99.5);
    EXPECT_EQ(sum->text(), "99,50");
    // updateRecord writes the edits into the record; the typed date is read day first.
    platform::qt::DbLineEdit::updateRecord(source);
    EXPECT_DOUBLE_EQ(table.field(1).asAmount(), 99.5);
    EXPECT_EQ(table.field(0).asDate(), platform::makeDate(2030, 3, 5));

    // Read-only outside editing: nothing is taken.
    table.post();
    // post() ends editing, so inserted text is refused and the state drops editable.
    of(when)->editableTextInterface()->insertText(0, QStringLiteral("1"));
    EXPECT_EQ(when->text(), "05/03/2030");
    EXPECT_FALSE(of(when)->state().editable);
}

// An amount is told when it is stored (typed and left, or chosen in the
// calculator), not at each key; a hidden field's changes are told to no one.
TEST_F(AccessibleEditsTest, anAmountIsToldWhenStoredAndHiddenFieldsTellNothing)
{
    table.append();
    QSignalSpy stored(sum, &platform::qt::DbLineEdit::stored);
    sum->setFocus();
    // "125" typed key by key stores nothing until updateRecord.
    QTest::keyClicks(sum, "125");
    EXPECT_EQ(stored.count(), 0) << "not while typing";
    platform::qt::DbLineEdit::updateRecord(source);
    EXPECT_EQ(stored.count(), 1);
    // With no change since, a second updateRecord emits nothing.
    platform::qt::DbLineEdit::updateRecord(source);
    EXPECT_EQ(stored.count(), 1) << "nothing new to store";
    // Pressing 7 then = in the calculator stores its result, 7, in place of 125 at once.
    sum->calculator()->start(0, ',');
    sum->calculator()->press("7");
    sum->calculator()->press("=");
    EXPECT_EQ(stored.count(), 2) << "the calculator's result";
    EXPECT_DOUBLE_EQ(table.field(1).asAmount(), 7);

    using platform::qt::accessibility::tellsOf;
    struct Case {
        const char* name;
        bool visible;
        QAccessible::Event type;
        bool told;
    };
    const Case cases[] = {
        {"text of a shown field", true, QAccessible::TextUpdated, true},
        {"text of a hidden field", false, QAccessible::TextUpdated, false},
        {"value of a hidden field", false, QAccessible::ValueChanged, false},
        {"name of a hidden field", false, QAccessible::NameChanged, false},
        {"a field going", false, QAccessible::ObjectHide, true},
    };
    // Hidden fields tell no change of text, value or name, while their going away is still told.
    for (const Case& c : cases) {
        // Hiding the window hides the date edit, the field the events are about.
        window.setVisible(c.visible);
        const QAccessibleEvent event(when, c.type);
        EXPECT_EQ(tellsOf(event), c.told) << c.name;
    }
}

// The drop-downs hang below their edits in the tree, named; the calculator's
// display holds the focus and reads what it shows, the calendar reads the
// chosen date in words and names its month buttons.
TEST_F(AccessibleEditsTest, theCalculatorAndTheCalendarAreNamedBelowTheirEditsAndReadWhatTheyShow)
{
    table.append();
    struct Case {
        platform::qt::DbLineEdit* edit;
        const char* name;
    };
    for (const Case& c : {Case{sum, "Calcolatrice"}, Case{when, "Calendario"}}) {
        SCOPED_TRACE(c.name);
        c.edit->setFocus();
        // The children before opening, so the popup's index can be checked.
        const int closed = of(c.edit)->childCount();
        // F4 opens the edit's drop-down.
        QTest::keyClick(c.edit, Qt::Key_F4);
        QWidget* popup = c.edit->dropDown();
        ASSERT_TRUE(popup && popup->isVisible());
        // The open popup is one more child, the last, named and parented to the edit.
        ASSERT_EQ(of(c.edit)->childCount(), closed + 1);
        QAccessibleInterface* shown = of(c.edit)->child(closed);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->object(), popup);
        EXPECT_EQ(shown->text(QAccessible::Name), c.name);
        EXPECT_EQ(shown->parent()->object(), c.edit);
        EXPECT_EQ(of(c.edit)->indexOfChild(shown), closed);
        QWidget* focused = QApplication::focusWidget();
        // The focus moves into the popup.
        ASSERT_TRUE(focused && popup->isAncestorOf(focused));
        if (c.edit == sum) {
            EXPECT_EQ(of(focused)->text(QAccessible::Name), "0");
            // After "12+3" the display shows the last operand, 3.
            QTest::keyClicks(focused, "12+3");
            EXPECT_EQ(of(focused)->text(QAccessible::Name), "3");
            QTest::keyClick(focused, Qt::Key_Escape);
        } else {
            // The chosen date is read in words with Italian day and month names, and Right moves
            // it one day.
            when->calendar()->setSelectedDate(QDate(2026, 12, 13));
            EXPECT_EQ(of(focused)->text(QAccessible::Name), "domenica 13 dicembre 2026");
            QTest::keyClick(focused, Qt::Key_Right);
            EXPECT_EQ(of(focused)->text(QAccessible::Name), "lunedì 14 dicembre 2026");
            // The calendar's month buttons are found by the object names QCalendarWidget gives
            // them.
            const std::pair<const char*, const char*> buttons[] = {{"qt_calendar_prevmonth", "Mese precedente"},
                                                                   {"qt_calendar_nextmonth", "Mese successivo"}};
            for (const auto& [object, name] : buttons)
                EXPECT_EQ(of(when->calendar()->findChild<QWidget*>(object))->text(QAccessible::Name), name);
            QTest::keyClick(focused, Qt::Key_Escape);
        }
        // Escape closes the popup, and its child goes with it.
        EXPECT_FALSE(popup->isVisible());
        EXPECT_EQ(of(c.edit)->childCount(), closed);
    }
}

TEST_F(AccessibleEditsTest, anAmountShownAsOverflowMarksIsReadWhole)
{
    table.append();
    // The amount with its thousand marks needs more than 70 pixels, so the edit shows '#' marks.
    table.field(1).setAsAmount(123456789.5);
    table.post();
    sum->setFixedWidth(70);
    QCoreApplication::processEvents();
    ASSERT_TRUE(sum->text().startsWith('#')) << sum->text().toStdString() << ": the edit is too narrow to show it";
    QAccessibleInterface* iface = of(sum);
    // Its text and value still read the whole amount, formatted.
    EXPECT_EQ(iface->text(QAccessible::Value), "123.456.789,50");
    EXPECT_EQ(iface->textInterface()->text(0, iface->textInterface()->characterCount()), "123.456.789,50");
    EXPECT_DOUBLE_EQ(iface->valueInterface()->currentValue().toDouble(), 123456789.5);
}

// Any other edit (a description, a filter's value) reads the same way: named
// by its caption, its selection whole, one run of attributes.
TEST(AccessiblePlainEdit, isNamedByItsCaptionAndGivesItsSelectionAndTextWhole)
{
    platform::qt::accessibility::install();
    QWidget window;
    auto* caption = new QLabel(QStringLiteral("Descrizione"), &window);
    auto* edit = new QLineEdit(QStringLiteral("NUOVA VOCE"), &window);
    caption->setBuddy(edit);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(caption);
    layout->addWidget(edit);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Selecting all makes the selection the whole text.
    edit->selectAll();
    QAccessibleInterface* iface = of(edit);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_EQ(iface->text(QAccessible::Name), "Descrizione");
    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_TRUE(text && iface->editableTextInterface());
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), "NUOVA VOCE");
    // Offset 9 is the last of the 10 characters; the run still covers 0 to 10.
    text->attributes(9, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 10));
}

// The print preview's reading caret: where each key moves it in a page's
// text, and the line around an offset.
TEST(AccessiblePageCaret, movesByCharactersLinesAndScreensAndFindsTheLineAround)
{
    using platform::qt::accessibility::ReportPageCaret;
    QString text = QStringLiteral("TITOLO\nab | cd\n\nfine");
    for (int i = 0; i < 30; ++i) text += QStringLiteral("\nriga");
    struct Case {
        const char* name;
        int from;
        int key;
        bool control;
        int to;
    };
    const Case cases[] = {
        {"Down from the start", 0, Qt::Key_Down, false, 7},
        {"Down from inside a line", 9, Qt::Key_Down, false, 15},
        {"Down onto an empty line", 7, Qt::Key_Down, false, 15},
        {"Up to the line before", 16, Qt::Key_Up, false, 15},
        {"Up on the first line", 3, Qt::Key_Up, false, 0},
        {"Home", 10, Qt::Key_Home, false, 7},
        {"End stops before the line's end", 8, Qt::Key_End, false, 14},
        {"Ctrl+Home", 20, Qt::Key_Home, true, 0},
        {"Ctrl+End", 3, Qt::Key_End, true, static_cast<int>(text.size())},
        {"Right", 0, Qt::Key_Right, false, 1},
        {"Left at the start", 0, Qt::Key_Left, false, 0},
        {"Page Down passes twenty lines", 0, Qt::Key_PageDown, false, 16 + 5 + 16 * 5},
        {"Page Up back to the top", 40, Qt::Key_PageUp, false, 0},
        {"a key that moves nothing", 3, Qt::Key_A, false, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ReportPageCaret::moved(text, c.from, c.key, c.control), c.to) << c.name;
    // The last line has no "\n"; Down stays on it.
    const int lastLine = static_cast<int>(text.size()) - 4;
    // 170 − 4 = 166, the start of the last "riga".
    EXPECT_EQ(ReportPageCaret::moved(text, lastLine, Qt::Key_Down, false), lastLine);
    EXPECT_EQ(ReportPageCaret::lineAround(text, 9), std::make_pair(7, 15));
    EXPECT_EQ(ReportPageCaret::lineAround(text, 15), std::make_pair(15, 16));
    EXPECT_EQ(ReportPageCaret::lineAround(text, static_cast<int>(text.size())),
              std::make_pair(lastLine, static_cast<int>(text.size())));
}

TEST(AccessibleButtonsAndLinks, readTheirCaptionsAndActLikeAClick)
{
    platform::qt::accessibility::install();
    QWidget window;
    // Qt drops the single & as a mnemonic mark and reads && as one &.
    auto* split = new platform::qt::SplitButton(QStringLiteral("&Stampa && anteprima"), &window);
    auto* menu = new QMenu(&window);
    menu->addAction(QStringLiteral("Stampa TOTALE"));
    split->setDropDownMenu(menu);
    auto* link = new platform::qt::HyperlinkField(&window);
    link->setText(QStringLiteral("  www.example.it "));
    auto* notice = new platform::qt::Panel(&window);
    notice->setCaption(QStringLiteral("Avviso"));
    auto* column = new QVBoxLayout(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{split, link, notice}) column->addWidget(w);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QAccessibleInterface* button = of(split);
    EXPECT_EQ(button->text(QAccessible::Name), "Stampa & anteprima");
    EXPECT_TRUE(button->state().hasPopup);
    int clicks = 0;
    QObject::connect(split, &QPushButton::clicked, [&] { ++clicks; });
    // Press clicks once without opening the menu; showMenu opens it without a click.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(menu->isVisible());
    button->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(clicks, 1);
    menu->hide();

    QAccessibleInterface* linkIface = of(link);
    EXPECT_EQ(linkIface->role(), QAccessible::Link);
    EXPECT_EQ(linkIface->text(QAccessible::Name), link->text());
    // The value is the link's text trimmed, with a scheme added.
    EXPECT_EQ(linkIface->text(QAccessible::Value), "http://www.example.it");

    // A captioned panel reads as static text named by its caption.
    EXPECT_EQ(of(notice)->role(), QAccessible::StaticText);
    EXPECT_EQ(of(notice)->text(QAccessible::Name), "Avviso");
}

TEST(AccessibleWindows, aPlainWindowIsAFrameWhileMenusAndDialogsKeepTheirOwnInterfaces)
{
    platform::qt::accessibility::install();
    // A plain QWidget subclass, yet it reads as a window.
    MainWindow main;
    main.setWindowTitle(QStringLiteral("Scadenzario"));
    QMenu menu;
    menu.addAction(QStringLiteral("Stampa TOTALE"));
    QDialog dialog;
    struct Case {
        QWidget* window;
        QAccessible::Role role;
        int children;
    };
    // The menu's single action is its child; the plain window and the dialog have none.
    const Case cases[] = {{&main, QAccessible::Window, 0}, {&menu, QAccessible::PopupMenu, 1}, {&dialog, QAccessible::Dialog, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(of(c.window)->role(), c.role);
        EXPECT_EQ(of(c.window)->childCount(), c.children);
    }
    // The window's name is its title.
    EXPECT_EQ(of(&main)->text(QAccessible::Name), "Scadenzario");
}

} // namespace

#include "accessible_widgets_test.moc"
