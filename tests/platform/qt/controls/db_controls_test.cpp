// The data-aware edits on a small table: what they show, when they write,
// and their drop-downs.
#include <QApplication>
#include <QCalendarWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "platform/dataset/data_source.h"
#include "platform/files/error.h"
#include "platform/qt/controls/calculator.h"
#include "platform/qt/controls/calculator_edit.h"
#include "platform/qt/controls/date_edit.h"
#include "platform/qt/controls/db_edit.h"

namespace {

using namespace platform;
using namespace platform::qt;

// Indexes into the table's fields, in the order the fixture declares them.
constexpr int kWhen = 0, kName = 1, kSum = 2;

class DbControlsTest : public ::testing::Test {
protected:
    // The table has a date, a text of at most ten characters and an amount; the data source wraps
    // it.
    DbControlsTest()
        : table_({{"When", FieldType::Date, 0}, {"Name", FieldType::Text, 10}, {"Sum", FieldType::Amount, 0}}),
          source_(&table_)
    {
        // Italian settings are set first, so dates show as dd/mm/yyyy and amounts as 1.234,50.
        setCurrentRegional(RegionalSettings::italian());
        table_.open();
        auto* column = new QVBoxLayout(&window_);
        // other_ is bound to nothing; it only exists to take the focus away from the bound edits.
        for (QWidget* w : {static_cast<QWidget*>(&date_), static_cast<QWidget*>(&name_),
                           static_cast<QWidget*>(&sum_), static_cast<QWidget*>(&other_)})
            column->addWidget(w);
        // The binding names differ in case from the field names ("when", "NAME"), and the edits
        // still show the right fields.
        date_.setDataBinding(&source_, "when");
        name_.setDataBinding(&source_, "NAME");
        sum_.setDataBinding(&source_, "sum");
        window_.show();
        // An active window is needed for setFocus to deliver the focus-in and focus-out events the
        // edits write on.
        QApplication::setActiveWindow(&window_);
    }
    ~DbControlsTest() override
    {
        // Each edit is unbound from the data source before the members are destroyed.
        date_.setDataBinding(nullptr, {});
        name_.setDataBinding(nullptr, {});
        sum_.setDataBinding(nullptr, {});
    }

    // Focuses the edit and selects its text, so typing replaces it; empty text becomes a Backspace
    // that deletes the selection.
    static void typeInto(QLineEdit* edit, const QString& text)
    {
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }
    // Moving the focus to the unbound edit makes the edit being left write its text.
    void leave() { other_.setFocus(Qt::TabFocusReason); }

    MemTable table_;
    DataSource source_;
    QWidget window_;
    DbDateEdit date_;
    DbEdit name_;
    DbCalcEdit sum_;
    QLineEdit other_;
};

TEST(GroupedAmountTest, showsThousandsAndTwoDecimalsInTheDesktopsSeparators)
{
    struct Case {
        double value;
        char decimal;
        const char* text;
    };
    // Values are rounded to two decimals and grouped by three. For example 999.999 becomes
    // 1.000,00, and -0.004 becomes 0,00 with no sign. The grouping mark is a dot when the decimal
    // is a comma, and a comma when it is a point.
    constexpr Case cases[] = {
        {0, ',', "0,00"},           {1, ',', "1,00"},          {999.999, ',', "1.000,00"},
        {1234.5, ',', "1.234,50"},   {-1234567.891, ',', "-1.234.567,89"},
        {100000, ',', "100.000,00"}, {-0.004, ',', "0,00"},     {123456789012.0, '.', "123,456,789,012.00"},
        {-12.5, '.', "-12.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Only the decimal separator is changed from the default settings.
        RegionalSettings rs;
        rs.decimalSeparator = c.decimal;
        EXPECT_EQ(platform::qt::formatGroupedAmount(c.value, rs).toStdString(), c.text);
    }
}

// Edits follow the current row: editable while appending, read-only once posted, blank on a new
// row, back to the old row after cancel.
TEST_F(DbControlsTest, followTheCurrentRowAndAreReadOnlyOutsideEditing)
{
    EXPECT_EQ(name_.text(), "");
    table_.append();
    table_.field(kWhen).setAsDate(makeDate(2030, 3, 5));
    table_.field(kName).setAsString("ROSSI");
    table_.field(kSum).setAsAmount(1234.5);
    EXPECT_EQ(date_.text(), "05/03/2030");
    EXPECT_EQ(name_.text(), "ROSSI");
    EXPECT_EQ(sum_.text(), "1.234,50");
    EXPECT_FALSE(name_.isReadOnly());
    table_.post();
    EXPECT_TRUE(name_.isReadOnly());
    EXPECT_TRUE(sum_.isReadOnly());
    table_.append();
    EXPECT_EQ(name_.text(), "");
    EXPECT_EQ(sum_.text(), "");
    table_.cancel();
    EXPECT_EQ(name_.text(), "ROSSI");
}

TEST_F(DbControlsTest, writeWhenTheFocusLeavesAndAtTheUpdateBeforeAPost)
{
    table_.append();
    typeInto(&name_, "bianchi & figli");
    // "bianchi & figli" is turned to capitals and cut to ten characters.
    EXPECT_EQ(name_.text(), "BIANCHI & ");  // capitals, ten at most
    EXPECT_TRUE(table_.field(kName).isNull()) << "not written while typing";
    leave();
    EXPECT_EQ(table_.field(kName).asString(), "BIANCHI & ");

    typeInto(&sum_, "-1500,5");
    EXPECT_EQ(sum_.text(), "-1500,5") << "a plain number while editing";
    leave();
    EXPECT_EQ(table_.field(kSum).asAmount(), -1500.5);
    EXPECT_EQ(sum_.text(), "-1.500,50");
    sum_.setFocus(Qt::TabFocusReason);
    // While focused, the amount is shown ungrouped with two decimals. Once the focus leaves, it is
    // shown grouped.
    EXPECT_EQ(sum_.text(), "-1500,50") << "the edit text once focused again";

    // The two-digit year "30" is read as 2030.
    typeInto(&date_, "7/4/30");
    EXPECT_TRUE(table_.field(kWhen).isNull());
    // Still focused: the update before a post collects it.
    DbLineEdit::updateRecord(source_);
    // updateRecord takes the typing of the edit that still has the focus, then shows it formatted.
    EXPECT_EQ(table_.field(kWhen).asDate(), makeDate(2030, 4, 7));
    EXPECT_EQ(date_.text(), "07/04/2030");

    typeInto(&sum_, "");
    leave();
    // Backspace over the whole text writes a null, not zero.
    EXPECT_TRUE(table_.field(kSum).isNull()) << "a cleared amount has no value";
    EXPECT_EQ(sum_.text(), "");
}

TEST_F(DbControlsTest, aValueTheFieldRefusesIsReportedAndTheTypingKept)
{
    table_.append();
    table_.field(kWhen).setAsDate(makeDate(2030, 1, 1));
    QString shown;
    // The error box is modal and blocks inside leave(). The timer's slot runs in the box's own
    // event loop and clicks its first button.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            QTest::mouseClick(box->buttons().value(0), Qt::LeftButton);
        }
    });
    poll.start(5);
    typeInto(&date_, "31/02/2030");
    leave();
    // QTRY keeps processing events for up to 2000 ms until the box has been seen.
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 2000);
    EXPECT_EQ(shown, "'31/02/2030' is not a valid date.");
    // After the report the focus returns to the date edit, with the rejected text kept and the
    // field unchanged.
    EXPECT_EQ(window_.focusWidget(), &date_);
    EXPECT_EQ(date_.text(), "31/02/2030");
    EXPECT_EQ(table_.field(kWhen).asDate(), makeDate(2030, 1, 1));
    EXPECT_THROW(DbLineEdit::updateRecord(source_), platform::Error) << "a post cannot go through with it";
}

TEST_F(DbControlsTest, theCalendarDropsDownOnTheDateAndItsPickGoesIntoTheField)
{
    table_.append();
    table_.field(kWhen).setAsDate(makeDate(2030, 3, 5));
    date_.setFocus(Qt::MouseFocusReason);
    // Alt+Down opens the calendar on the field's date; Escape closes it and writes nothing.
    QTest::keyClick(&date_, Qt::Key_Down, Qt::AltModifier);
    QCalendarWidget* calendar = date_.calendar();
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2030, 3, 5));
    QTest::keyClick(calendar, Qt::Key_Escape);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(table_.field(kWhen).asDate(), makeDate(2030, 3, 5));

    date_.findChild<QToolButton*>()->click();
    ASSERT_TRUE(calendar->isVisible());
    calendar->setSelectedDate(QDate(2031, 12, 24));
    // Emitting clicked stands for a pick on the grid: the calendar closes and the date goes into
    // the field.
    emit calendar->clicked(QDate(2031, 12, 24));
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(table_.field(kWhen).asDate(), makeDate(2031, 12, 24));
    EXPECT_EQ(date_.text(), "24/12/2031");
}

TEST_F(DbControlsTest, theCalculatorStartsFromTheAmountAndItsResultGoesIntoTheField)
{
    table_.append();
    table_.field(kSum).setAsAmount(200);
    sum_.setFocus(Qt::MouseFocusReason);
    // F4 opens the calculator on the field's amount. "*1,5" then Return gives 200 × 1.5 = 300,
    // which is written, and the focus returns to the edit.
    QTest::keyClick(&sum_, Qt::Key_F4);
    Calculator* calculator = sum_.calculator();
    ASSERT_TRUE(calculator->isVisible());
    EXPECT_EQ(calculator->engine().display(), "200");
    QTest::keyClicks(calculator, "*1,5");
    QTest::keyClick(calculator, Qt::Key_Return);
    EXPECT_FALSE(calculator->isVisible());
    EXPECT_EQ(table_.field(kSum).asAmount(), 300);
    EXPECT_EQ(QApplication::focusWidget(), &sum_);
    leave();
    EXPECT_EQ(sum_.text(), "300,00");

    // Typed but not yet written: the calculator starts from the typing.
    typeInto(&sum_, "12");
    // A second F4 starts from the typed "12", not the stored 300, and Escape leaves the field at
    // 300.
    QTest::keyClick(&sum_, Qt::Key_F4);
    EXPECT_EQ(calculator->engine().display(), "12");
    QTest::keyClick(calculator, Qt::Key_Escape);
    EXPECT_EQ(table_.field(kSum).asAmount(), 300);
}

TEST_F(DbControlsTest, noDropDownOutsideEditing)
{
    // Without append the row is not being edited, so F4 opens neither drop-down.
    QTest::keyClick(&sum_, Qt::Key_F4);
    QTest::keyClick(&date_, Qt::Key_F4);
    EXPECT_FALSE(sum_.calculator()->isVisible());
    EXPECT_FALSE(date_.calendar()->isVisible());
}

} // namespace
