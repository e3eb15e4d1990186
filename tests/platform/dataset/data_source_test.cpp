#include "platform/dataset/data_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace platform {
namespace {

using ::testing::ElementsAre;

struct Recorder : TableObserver {
    void tableChanged(const Change& c) override { kinds.push_back(c.kind); }
    std::vector<ChangeKind> kinds;
};

class DataSourceTest : public ::testing::Test {
protected:
    DataSourceTest() : table({{"d", FieldType::Date, 0}, {"t", FieldType::Text, 10}})
    {
        table.setSortedField("d");
        table.open();
        source.addObserver(&rec);
    }

    void addRow()
    {
        table.append();
        table.field(0).setAsDate(makeDate(2030, 1, 1));
        table.post();
    }

    MemTable table;
    DataSource source;
    Recorder rec;
};

TEST_F(DataSourceTest, forwardsTheTablesChangesOnceBound)
{
    addRow();
    EXPECT_TRUE(rec.kinds.empty());
    source.setDataSet(&table);
    EXPECT_EQ(source.dataSet(), &table);
    EXPECT_THAT(rec.kinds, ElementsAre(ChangeKind::Reset));
    rec.kinds.clear();
    table.deleteCurrent();
    EXPECT_THAT(rec.kinds, ElementsAre(ChangeKind::RowDeleted, ChangeKind::CurrentChanged));
}

TEST_F(DataSourceTest, disabledTellsNothingAndEnablingTellsReset)
{
    source.setDataSet(&table);
    rec.kinds.clear();
    source.setEnabled(false);
    addRow();
    EXPECT_TRUE(rec.kinds.empty());
    source.setEnabled(true);
    EXPECT_THAT(rec.kinds, ElementsAre(ChangeKind::Reset));
}

TEST_F(DataSourceTest, followsTheTablesOwnSuspension)
{
    source.setDataSet(&table);
    rec.kinds.clear();
    table.disableControls();
    addRow();
    table.enableControls();
    EXPECT_THAT(rec.kinds, ElementsAre(ChangeKind::Reset));
}

TEST_F(DataSourceTest, unbindingStopsForwardingAndTheSourceMayDieFirst)
{
    source.setDataSet(&table);
    source.setDataSet(nullptr);
    rec.kinds.clear();
    addRow();
    EXPECT_TRUE(rec.kinds.empty());
    {
        DataSource shortLived(&table);
        Recorder other;
        shortLived.addObserver(&other);
        addRow();
        EXPECT_FALSE(other.kinds.empty());
    }
    addRow();  // the table no longer knows the gone source
}

} // namespace
} // namespace platform
