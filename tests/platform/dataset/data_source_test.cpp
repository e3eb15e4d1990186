/*
 * Tests a DataSource bound to an open MemTable, with a ChangeRecorder as the source's observer.
 * Changes reach the recorder only while the source is bound to the table and enabled. Re-enabling
 * the source, or the table's own enableControls, arrives as a single Reset. Unbinding or
 * destroying the source stops forwarding.
 */
#include "platform/dataset/data_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "change_recorder.h"

namespace platform {
namespace {

using ::testing::ElementsAre;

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
    ChangeRecorder rec;
};

TEST_F(DataSourceTest, forwardsTheTablesChangesOnceBound)
{
    addRow();
    EXPECT_TRUE(rec.changes.empty());
    // Binding reports one Reset rather than replaying the row added before it.
    source.setDataSet(&table);
    EXPECT_EQ(source.dataSet(), &table);
    EXPECT_THAT(rec.kinds(), ElementsAre(ChangeKind::Reset));
    rec.changes.clear();
    table.deleteCurrent();
    // A delete reaches the source's observers in the same two steps the table itself reports.
    EXPECT_THAT(rec.kinds(), ElementsAre(ChangeKind::RowDeleted, ChangeKind::CurrentChanged));
}

TEST_F(DataSourceTest, disabledTellsNothingAndEnablingTellsReset)
{
    source.setDataSet(&table);
    rec.changes.clear();
    source.setEnabled(false);
    addRow();
    EXPECT_TRUE(rec.changes.empty());
    source.setEnabled(true);
    EXPECT_THAT(rec.kinds(), ElementsAre(ChangeKind::Reset));
}

TEST_F(DataSourceTest, followsTheTablesOwnSuspension)
{
    source.setDataSet(&table);
    rec.changes.clear();
    table.disableControls();
    addRow();
    table.enableControls();
    // Everything posted while the table's controls were off arrives as one Reset, not row by row.
    EXPECT_THAT(rec.kinds(), ElementsAre(ChangeKind::Reset));
}

TEST_F(DataSourceTest, unbindingStopsForwardingAndTheSourceMayDieFirst)
{
    source.setDataSet(&table);
    source.setDataSet(nullptr);
    rec.changes.clear();
    addRow();
    EXPECT_TRUE(rec.changes.empty());
    {
        DataSource shortLived(&table);
        ChangeRecorder other;
        shortLived.addObserver(&other);
        addRow();
        EXPECT_FALSE(other.changes.empty());
    }
    // This post must reach no destroyed source, so the test relies on it completing without
    // touching shortLived.
    addRow();  // the table no longer knows the gone source
}

} // namespace
} // namespace platform
