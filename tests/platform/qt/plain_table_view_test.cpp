// The plain table of a data source: it follows every change of the table
// (checked by Qt's model tester), and its current row and the table's
// current row follow each other.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/dataset/data_source.h"
#include "platform/qt/plain_table_view.h"

using namespace platform;
using platform::qt::PlainTableView;

namespace {

struct Fixture {
    MemTable table{{{"due", FieldType::Date}, {"text", FieldType::Text, 20}, {"amount", FieldType::Amount}}};
    DataSource source{&table};

    Fixture()
    {
        setCurrentRegional(RegionalSettings::italian());
        table.setSortedField("due");
        table.open();
    }

    void add(int day, const char* text, double amount)
    {
        table.append();
        table.field(0).setAsDate(makeDate(2030, 1, day));
        table.field(1).setAsString(text);
        table.field(2).setAsAmount(amount);
        table.post();
    }

    // What the view shows, one line per row, cells joined by "|".
    static QString shown(const QAbstractItemModel& model)
    {
        QStringList lines;
        for (int r = 0; r < model.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model.columnCount(); ++c)
                cells << model.index(r, c).data().toString();
            lines << cells.join('|');
        }
        return lines.join('\n');
    }
};

} // namespace

TEST(PlainTableView, FollowsInsertsMovesDeletesAndResets)
{
    Fixture f;
    PlainTableView view(f.source);
    QAbstractItemModelTester tester(view.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QAbstractItemModel& model = *view.model();
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("text"));

    f.add(20, "b", 2);
    f.add(10, "a", 1.5);
    f.add(30, "c", -3);
    EXPECT_EQ(Fixture::shown(model), QStringLiteral("10/01/2030|a|1,50\n20/01/2030|b|2,00\n30/01/2030|c|-3,00"));

    // Edit the first row's date to the end: it moves.
    f.table.first();
    f.table.edit();
    f.table.field(0).setAsDate(makeDate(2030, 2, 1));
    f.table.post();
    EXPECT_EQ(Fixture::shown(model), QStringLiteral("20/01/2030|b|2,00\n30/01/2030|c|-3,00\n01/02/2030|a|1,50"));

    f.table.first();
    f.table.next();
    f.table.deleteCurrent();
    EXPECT_EQ(Fixture::shown(model), QStringLiteral("20/01/2030|b|2,00\n01/02/2030|a|1,50"));

    f.table.disableControls();
    f.add(5, "z", 0);
    EXPECT_EQ(model.rowCount(), 2);  // not told while notifications are off
    f.table.enableControls();
    EXPECT_EQ(Fixture::shown(model), QStringLiteral("05/01/2030|z|0,00\n20/01/2030|b|2,00\n01/02/2030|a|1,50"));

    f.table.close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(PlainTableView, CurrentRowFollowsTheTableBothWays)
{
    Fixture f;
    f.add(10, "a", 1);
    f.add(20, "b", 2);
    f.add(30, "c", 3);
    PlainTableView view(f.source);
    view.resize(400, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    f.table.last();
    EXPECT_EQ(view.currentIndex().row(), 2);

    // A click in the view moves the table.
    const QRect first = view.visualRect(view.model()->index(0, 1));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(f.table.currentPosition(), 0u);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(f.table.currentPosition(), 1u);

    // Deleting the last row makes the new last row current, in both.
    f.table.last();
    f.table.deleteCurrent();
    EXPECT_EQ(f.table.currentPosition(), 1u);
    EXPECT_EQ(view.currentIndex().row(), 1);
}

TEST(PlainTableView, IsReadOnly)
{
    Fixture f;
    f.add(10, "a", 1);
    PlainTableView view(f.source);
    EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(view.model()->flags(view.model()->index(0, 1)) & Qt::ItemIsEditable);
}
