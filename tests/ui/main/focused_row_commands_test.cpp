// "Modifica", "Cancella" and the grid's Delete act on the row the grid shows
// focused, never on a row the filter hides; after a delete under a filter,
// or when a filter or a modify hides the current row, the grid focuses the
// row it shows next (the previous one at the end). With every row shown,
// the table's own cursor rules stay.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "answer_modal.h"
#include "main_window_register.h"
#include "platform/qt/filter/filter_grid_binding.h"
#include "ui/entry/entry_dialog.h"

namespace {

using platform::grid::FilterNode;
using platform::grid::FilterOperator;

// Table order: a b c d e; "S" marks the settled ones: a, c, e.
constexpr MarchEntry kEntries[] = {
    {2, "a", "1", 10, 0, "S"}, {4, "b", "2", 20, 0, " "}, {6, "c", "3", 30, 0, "S"},
    {8, "d", "4", 40, 0, " "}, {10, "e", "5", 50, 0, "S"},
};

// Fixture for the focused-row tests. Each case calls TearDown and SetUp itself, so every case
// starts from the same five rows a to e, with no filter and no leftover cursor.
class FocusedRowCommands : public MainWindowRegister {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open(kEntries));
        // The filter binding is reached as a child of the grid. Its state() is the one place where
        // the tests set a column condition.
        binding = grid->findChild<platform::qt::FilterGridBinding*>();
        ASSERT_NE(binding, nullptr);
        entry = std::make_unique<TFMFSCAD>();
    }
    void TearDown() override
    {
        entry.reset();
        MainWindowRegister::TearDown();
    }

    // Sets an Equal condition on the settled column S. With kEntries, "S" lets a, c and e through,
    // " " lets b and d through, and "X" lets no row through.
    void filterSettled(const char* value)
    {
        binding->state().setColumnCondition(
            S, FilterNode::makeCondition(S, FilterOperator::Equal, {platform::grid::textValue(value)}));
    }
    // Moves the table cursor to the row with this description by scanning every record. The last
    // match wins, and with no match the cursor stays where it was. The descriptions here are
    // unique.
    void current(const char* description)
    {
        platform::MemTable& t = dm->ScadData;
        for (std::size_t i = 0; i < t.recordCount(); ++i)
            if (t.textValue(t.rowAt(i), scad::kDescrizione) == description) t.moveTo(i);
    }
    std::string currentDescription() const
    {
        // Reports "(none)" when the table has no current row, so a missing focus shows up as a
        // readable mismatch.
        const platform::MemTable& t = dm->ScadData;
        if (t.currentRow() == platform::kNoRow) return "(none)";
        return std::string(t.textValue(t.currentRow(), scad::kDescrizione));
    }
    // Joins the descriptions of all table rows in table order, whether or not the filter hides
    // them. Deleting c from the fresh register gives "abde".
    std::string descriptions() const
    {
        std::string out;
        const platform::MemTable& t = dm->ScadData;
        for (std::size_t i = 0; i < t.recordCount(); ++i) out += t.textValue(t.rowAt(i), scad::kDescrizione);
        return out;
    }

    platform::qt::FilterGridBinding* binding = nullptr;
    std::unique_ptr<TFMFSCAD> entry;
};

// Deleting by the grid's key or by "Cancella" + "Yes".
enum class How { DeleteKey, Cancella };

// With the Delete key the grid needs keyboard focus first, or the key would go to another widget.
void deleteBy(How how, TFFMAIN& window, platform::qt::GridWidget& grid)
{
    if (how == How::DeleteKey) {
        grid.setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&grid, Qt::Key_Delete);
        return;
    }
    // The watcher presses Return on the confirmation box and closes any other modal. The short
    // wait lets the box come up and be answered. The watcher is then deleted so it cannot answer a
    // modal that a later step opens; if it is already gone, the QPointer is null and the delete
    // does nothing.
    QPointer<QTimer> watcher = answerNextModal([](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) QTest::keyClick(box, Qt::Key_Return);
        else modal->close();
    });
    QTest::mouseClick(window.BBCancella, Qt::LeftButton);
    QTest::qWait(20);
    delete watcher.data();
}

// Worked case: with filter "S" the grid shows a, c and e. Deleting a leaves "bcde", and since b is
// hidden the focus goes to c. Deleting e, the last row shown, moves the focus back to c. With
// filter " " only b and d are shown, so deleting d focuses b. Without a filter the table's own
// rule applies: b goes to c, and e goes to d.
TEST_F(FocusedRowCommands, deletesTheFocusedRowAndFocusesTheRowTheGridShowsNext)
{
    struct Case {
        const char* name;
        How how;
        const char* filter;  // settled flag shown; nullptr: no filter
        const char* focused;
        const char* left;
        const char* focusedAfter;
    };
    const Case cases[] = {
        {"Delete under a filter: the table's next row is hidden", How::DeleteKey, "S", "a", "bcde", "c"},
        {"Cancella under a filter", How::Cancella, "S", "c", "abde", "e"},
        {"Delete of the last shown row: the previous shown one", How::DeleteKey, "S", "e", "abcd", "c"},
        {"Cancella of the last shown row", How::Cancella, " ", "d", "abce", "b"},
        {"no filter: the table's next row as before", How::Cancella, nullptr, "b", "acde", "c"},
        {"no filter, Delete", How::DeleteKey, nullptr, "e", "abcd", "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first TearDown removes what the fixture's own SetUp built, so each case runs on a
        // freshly opened register.
        ASSERT_NO_FATAL_FAILURE(TearDown());
        ASSERT_NO_FATAL_FAILURE(SetUp());
        if (c.filter) filterSettled(c.filter);
        current(c.focused);
        deleteBy(c.how, *window, *grid);
        EXPECT_EQ(descriptions(), c.left);
        EXPECT_EQ(currentDescription(), c.focusedAfter);
        // The grid's focused row and the table cursor must agree, or the next command would act on
        // a row other than the one the user sees.
        EXPECT_EQ(grid->view().focusedRow(), dm->ScadData.currentRow());
    }
}

// Filter "X" hides every row, so the grid has no focused row even though the table cursor stays on
// b.
TEST_F(FocusedRowCommands, doesNothingWhenTheGridShowsNoFocusedRow)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"a filter that lets no row through",
         [this] {
             current("b");
             filterSettled("X");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(TearDown());
        ASSERT_NO_FATAL_FAILURE(SetUp());
        c.arrange();
        const std::string before = descriptions();
        // Any modal counts: the confirmation box of Cancella or the entry dialog of Modifica.
        // Either one means a command acted on a hidden row.
        bool boxShown = false;
        QPointer<QTimer> watcher = answerNextModal([&](QWidget* modal) {
            boxShown = true;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) QTest::keyClick(box, Qt::Key_Return);
            else modal->close();
        });
        // All three commands are tried in one pass. None of them may open anything or delete a
        // row.
        QTest::mouseClick(window->BBCancella, Qt::LeftButton);
        QTest::mouseClick(window->BBModifica, Qt::LeftButton);
        grid->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(grid, Qt::Key_Delete);
        QTest::qWait(50);
        delete watcher.data();
        EXPECT_FALSE(boxShown) << "neither the question nor the entry dialog opens";
        EXPECT_EQ(descriptions(), before);
    }
}

// Case traces: b is current and filter "S" hides it, so the next shown row c takes the focus. e is
// current and filter " " hides it at the end, so the previous shown row d takes it. In the last
// case c, under filter "S", gets flag " " and drops out of the filter, so e takes the focus.
TEST_F(FocusedRowCommands, focusesTheNearestShownRowWhenTheCurrentOneIsHidden)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* focused;  // after the change
    };
    const Case cases[] = {
        {"a filter that hides the current row: the next shown",
         [this] {
             current("b");
             filterSettled("S");
         },
         "c"},
        {"the current row hidden at the end: the previous shown",
         [this] {
             current("e");
             filterSettled(" ");
         },
         "d"},
        {"a modify that took the row out of the filter",
         [this] {
             filterSettled("S");
             current("c");
             platform::MemTable& table = dm->ScadData;
             // Edits the row directly in the table, through edit, field and post, to stand in for
             // a completed Modifica.
             table.edit();
             table.field(scad::kTInserimento).setAsString(" ");
             table.post();
         },
         "e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(TearDown());
        ASSERT_NO_FATAL_FAILURE(SetUp());
        c.arrange();
        // Gives the grid time to react to the hidden current row before the focus is read.
        QTest::qWait(20);
        EXPECT_EQ(currentDescription(), c.focused);
        ASSERT_EQ(grid->view().focusedRow(), dm->ScadData.currentRow()) << "the grid focuses the table's row";
        ASSERT_NE(grid->view().focusedLine(), platform::kNoPosition);
        // "Cancella" now acts on it.
        const std::string before = descriptions();
        deleteBy(How::Cancella, *window, *grid);
        std::string expected = before;
        // The focused letter is removed from the earlier text. In the modify case c is still in
        // the table, so "abcde" becomes "abcd" once e is deleted.
        expected.erase(expected.find(c.focused), 1);
        EXPECT_EQ(descriptions(), expected);
    }
}

} // namespace
