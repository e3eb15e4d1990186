#include "platform/report/mem_table_source.h"

#include <gtest/gtest.h>

#include <functional>

namespace platform::report {
namespace {

class MemTableSourceTest : public ::testing::Test {
public:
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
    EXPECT_EQ(walk(source, "d3", [&] { EXPECT_EQ(table.currentPosition(), 0u); }), "d1 d2 d3 d4 d5 d6 ");
    source.finished();
    EXPECT_EQ(table.currentPosition(), 5u);
}

TEST_F(MemTableSourceTest, rowsChangedDuringTheWalkAreFollowedAndNoneIsSkipped)
{
    struct Case {
        const char* name;
        std::function<void(MemTableSourceTest&)> change;
        const char* printed;
    };
    const Case cases[] = {
        {"delete a printed row", [](MemTableSourceTest& t) { t.moveToName("d2"); t.table.deleteCurrent(); },
         "d1 d2 d3 d4 d5 d6 "},
        {"delete the row just printed", [](MemTableSourceTest& t) { t.moveToName("d3"); t.table.deleteCurrent(); },
         "d1 d2 d3 d4 d5 d6 "},
        {"delete the next row", [](MemTableSourceTest& t) { t.moveToName("d4"); t.table.deleteCurrent(); },
         "d1 d2 d3 d5 d6 "},
        {"insert ahead of the walk", [](MemTableSourceTest& t) { t.add(1, "new"); }, "d1 d2 d3 d4 d5 d6 "},
        {"insert behind it", [](MemTableSourceTest& t) { t.add(5, "new"); }, "d1 d2 d3 d4 new d5 d6 "},
        // the walk follows positions: a printed row moved further down
        // shows again at its new place, as a later row would
        {"move the printed row later",
         [](MemTableSourceTest& t) {
             t.moveToName("d3");
             t.table.edit();
             t.table.field(0).setAsDate(makeDate(2030, 1, 30));
             t.table.post();
         },
         "d1 d2 d3 d4 d5 d6 d3 "},
        {"move the printed row a little earlier",
         [](MemTableSourceTest& t) {
             t.moveToName("d3");
             t.table.edit();
             t.table.field(0).setAsDate(makeDate(2030, 1, 2));
             t.table.post();
         },
         "d1 d2 d3 d4 d5 d6 "},
        {"move a later row ahead",
         [](MemTableSourceTest& t) {
             t.moveToName("d6");
             t.table.edit();
             t.table.field(0).setAsDate(makeDate(2029, 1, 1));
             t.table.post();
         },
         "d1 d2 d3 d4 d5 "},
        {"notifications suspended and resumed",
         [](MemTableSourceTest& t) {
             t.table.disableControls();
             t.add(1, "new");
             t.table.enableControls();
         },
         "d1 d2 d3 d4 d5 d6 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.close();
        table.open();
        for (int day = 1; day <= 6; ++day)
            add(day, "d" + std::to_string(day));
        MemTableSource source(table);
        EXPECT_EQ(walk(source, "d3", [&] { c.change(*this); }), c.printed);
    }
}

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
