/*
 * Tests MemTableSource, the report's reader over a MemTable. The fixture fills a table, sorted on
 * its due date, with six rows named d1 to d6; walk reads a source row by row and can run a change
 * to the table partway through. The cases show that a source reads rows in the table's order
 * without moving the table's cursor until finished() is called. They also show that rows deleted,
 * added, renamed or moved during a run still read as they stood at the start, both while walking
 * and when seeking back later.
 */
#include "platform/report/mem_table_source.h"

#include <gtest/gtest.h>

#include <functional>

namespace platform::report {
namespace {

class MemTableSourceTest : public ::testing::Test {
public:
    // Sorted on due, so rows sit in date order, and an added or redated row takes its date's
    // place.
    MemTableSourceTest() : table({{"due", FieldType::Date, 0}, {"name", FieldType::Text, 20}})
    {
        table.setSortedField("due");
        table.open();
        for (int day = 1; day <= 6; ++day)
            add(day, "d" + std::to_string(day));
    }

    void add(int day, const std::string& name)
    {
        table.append();
        table.field(0).setAsDate(makeDate(2030, 1, day));
        table.field(1).setAsString(name);
        table.post();
    }

    // Leaves the cursor on the first row with that name; when no row has it, FAIL only records the
    // failure and returns, with the table at eof.
    void moveToName(const std::string& name)
    {
        for (table.first(); !table.eof(); table.next())
            if (table.field(1).asString() == name)
                return;
        FAIL() << name;
    }

    // Walks the source, calling `between` after the row named `at` was read.
    std::string walk(MemTableSource& source, const std::string& at = {}, const std::function<void()>& between = {})
    {
        std::string names;
        const int field = source.fieldIndex("NAME");
        for (source.first(); !source.eof(); source.next()) {
            std::string name;
            source.appendDisplayText(name, field);
            names += name + " ";
            // The change runs after the row's text is read and before next(), so it happens while
            // the source sits on the row named at.
            if (name == at && between)
                between();
        }
        return names;
    }

    MemTable table;
};

TEST_F(MemTableSourceTest, walksEveryRowInTableOrderWithoutMovingTheCursor)
{
    table.first();
    MemTableSource source(table);
    EXPECT_EQ(source.recordCount(), 6u);
    // During the walk the table stays at row 0, where it was put; finished() then leaves it at 5,
    // the sixth row and the last one read.
    EXPECT_EQ(walk(source, "d3", [&] { EXPECT_EQ(table.currentPosition(), 0u); }), "d1 d2 d3 d4 d5 d6 ");
    source.finished();
    EXPECT_EQ(table.currentPosition(), 5u);
}

TEST_F(MemTableSourceTest, rowsChangedAfterTheStartPrintAsTheyStoodWhenTheRunStarted)
{
    // Renames a row and, when day > 0, redates it too, which moves it: day 30 puts the row after
    // d6.
    auto rename = [](MemTableSourceTest& t, const char* from, const char* to, int day) {
        t.moveToName(from);
        t.table.edit();
        t.table.field(1).setAsString(to);
        if (day > 0)
            t.table.field(0).setAsDate(makeDate(2030, 1, day));
        t.table.post();
    };
    struct Case {
        const char* name;
        std::function<void(MemTableSourceTest&)> change;
    };
    // The changes hit rows already read, the current row, the next row and later rows, and add
    // rows before and after the walk position; each case must still yield the six original names.
    const Case cases[] = {
        {"delete a printed row", [](MemTableSourceTest& t) { t.moveToName("d2"); t.table.deleteCurrent(); }},
        {"delete the row just printed", [](MemTableSourceTest& t) { t.moveToName("d3"); t.table.deleteCurrent(); }},
        {"delete the next row", [](MemTableSourceTest& t) { t.moveToName("d4"); t.table.deleteCurrent(); }},
        {"delete the last row", [](MemTableSourceTest& t) { t.table.last(); t.table.deleteCurrent(); }},
        {"delete two rows",
         [](MemTableSourceTest& t) {
             t.moveToName("d5");
             t.table.deleteCurrent();  // d6 becomes current
             t.table.deleteCurrent();
         }},
        {"insert ahead of the walk", [](MemTableSourceTest& t) { t.add(1, "new"); }},
        {"insert behind it", [](MemTableSourceTest& t) { t.add(5, "new"); }},
        {"rename a later row", [=](MemTableSourceTest& t) { rename(t, "d5", "renamed", 0); }},
        {"move the printed row later", [=](MemTableSourceTest& t) { rename(t, "d3", "moved", 30); }},
        {"move a later row ahead", [=](MemTableSourceTest& t) { rename(t, "d6", "moved", 0); t.moveToName("moved"); }},
        {"edit a later row, then cancel",
         [](MemTableSourceTest& t) {
             t.moveToName("d4");
             t.table.edit();
             t.table.field(1).setAsString("typing");
             t.table.cancel();
         }},
        {"rename, then delete", [=](MemTableSourceTest& t) { rename(t, "d4", "renamed", 0); t.table.deleteCurrent(); }},
        {"notifications suspended and resumed",
         [](MemTableSourceTest& t) {
             t.table.disableControls();
             t.add(1, "new");
             t.table.enableControls();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing, reopening and adding the six rows again gives every case the same starting
        // table and a fresh source.
        table.close();
        table.open();
        for (int day = 1; day <= 6; ++day)
            add(day, "d" + std::to_string(day));
        MemTableSource source(table);
        EXPECT_EQ(walk(source, "d3", [&] { c.change(*this); }), "d1 d2 d3 d4 d5 d6 ");
        EXPECT_EQ(source.recordCount(), 6u);
        // and so again when a page is laid out later
        source.seek(3);
        std::string name;
        source.appendDisplayText(name, source.fieldIndex("name"));
        EXPECT_EQ(name, "d4");
    }
}

// finished() must not post or cancel a row that is being inserted: the table stays in Insert state
// with six posted rows.
TEST_F(MemTableSourceTest, finishingLeavesAPendingEntryAlone)
{
    MemTableSource source(table);
    walk(source);
    table.first();
    table.append();
    table.field(1).setAsString("typing");
    source.finished();
    EXPECT_EQ(table.state(), TableState::Insert);
    EXPECT_EQ(table.recordCount(), 6u);
}

} // namespace
} // namespace platform::report
