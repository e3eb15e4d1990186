// Amounts typed, computed and shown on a desktop whose regional settings
// are really installed: the C library's numeric locale is the user's, as Qt
// sets it. Run under it_IT.UTF-8 and en_US.UTF-8.
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <clocale>
#include <gtest/gtest.h>

#include "platform/dataset/data_source.h"
#include "platform/qt/controls/calculator.h"
#include "platform/qt/controls/calculator_edit.h"
#include "platform/qt/app/regional_from_locale.h"
#include "platform/regional/amount_range.h"

namespace {

using namespace platform;
using namespace platform::qt;

// `pattern` with D as the desktop's decimal separator and G as its
// thousands separator.
QString inDesktopForm(const char* pattern)
{
    // Under it_IT the decimal is ',' and the grouping '.', so "1G234D5" becomes "1.234,5"; under
    // en_US it becomes "1,234.5".
    const char decimal = currentRegional().decimalSeparator;
    QString out = QString::fromLatin1(pattern);
    out.replace(QLatin1Char('G'), QLatin1Char(decimal == ',' ? '.' : ','));
    out.replace(QLatin1Char('D'), QLatin1Char(decimal));
    return out;
}

class DesktopNumbersTest : public ::testing::Test {
protected:
    // One Amount field named Sum backs the edit. The desktop's regional settings are installed
    // before the table opens and the edit is bound.
    DesktopNumbersTest() : table_({{"Sum", FieldType::Amount, 0}}), source_(&table_)
    {
        installRegionalFromSystem();
        table_.open();
        auto* column = new QVBoxLayout(&window_);
        column->addWidget(&sum_);
        column->addWidget(&other_);
        sum_.setDataBinding(&source_, "Sum");
        window_.show();
        QApplication::setActiveWindow(&window_);
        // Message boxes are modal and run their own event loop. This 5 ms timer keeps firing
        // inside it, records the box's text and clicks its first button, so a range message never
        // blocks a test.
        QObject::connect(&answerer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages_ << box->text();
                QTest::mouseClick(box->buttons().value(0), Qt::LeftButton);
            }
        });
        answerer_.start(5);
    }
    ~DesktopNumbersTest() override
    {
        // The edit is unbound while source_ is still alive. The regional settings are then reset
        // to Italian, because installRegionalFromSystem changed them for the whole process.
        sum_.setDataBinding(nullptr, {});
        setCurrentRegional(RegionalSettings::italian());
    }

    // table_ is declared before source_ because source_ is built from &table_, and members are
    // constructed in declaration order.
    MemTable table_;
    DataSource source_;
    QWidget window_;
    DbCalcEdit sum_;
    QLineEdit other_;
    QTimer answerer_;
    QStringList messages_;
};

TEST_F(DesktopNumbersTest, theCLibraryFollowsTheDesktopAsOnAUsersMachine)
{
    // Without a generated locale the C library stays in "C" and these tests
    // would prove nothing.
    const QString name = QLocale::system().name();
    ASSERT_TRUE(name == "it_IT" || name == "en_US") << name.toStdString() << ": run under it_IT.UTF-8 or en_US.UTF-8";
    // The decimal point of the C library must match the regional one: "," under it_IT and "."
    // under en_US.
    EXPECT_EQ(std::string(std::localeconv()->decimal_point), std::string(1, currentRegional().decimalSeparator));
}

TEST_F(DesktopNumbersTest, amountsAreTypedComputedAndShownInTheDesktopsForm)
{
    struct Case {
        const char* name;
        const char* typed;
        const char* calculatorKeys;  // then F4 and these keys, ending with "="
        double stored;
        const char* shown;           // away from the focus, afterwards
        bool refused;                // with the range message, the focus kept
    };
    // A stored value of 7 means the entry was not taken. For "a cent beyond", 1000000000000 is
    // 999999999999.99 plus 0.01, so it is refused and the 7 set below remains. In "grouped",
    // 1234567.891 is stored whole but shown rounded to 1G234G567D89.
    const Case cases[] = {
        {"a decimal amount", "1D5", nullptr, 1.5, "1D50", false},
        {"grouped away from the focus", "1234567D891", nullptr, 1234567.891, "1G234G567D89", false},
        {"the calculator adds in the desktop's form", "1D5", "+1=", 2.5, "2D50", false},
        {"the calculator takes a typed separator", "10", "*0D25=", 2.5, "2D50", false},
        {"the largest amount", "999999999999D99", nullptr, 999999999999.99, "999G999G999G999D99", false},
        {"the largest negative amount", "-999999999999D99", nullptr, -999999999999.99, "-999G999G999G999D99", false},
        {"a cent beyond", "1000000000000", nullptr, 7, "7D00", true},
        {"an exponent far beyond", "1e308", nullptr, 7, "7D00", true},
        {"a calculator result beyond keeps the amount", "999999999999D99", "+1=", 7, "7D00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        // Reopening and appending gives each case a fresh record holding 7, the value a refused or
        // abandoned entry must leave.
        table_.close();
        table_.open();
        table_.append();
        table_.field(0).setAsAmount(7);
        QApplication::setActiveWindow(&window_);
        sum_.setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(sum_.hasFocus());
        // Selecting everything makes the typed keys replace the shown amount.
        sum_.selectAll();
        QTest::keyClicks(&sum_, inDesktopForm(c.typed));
        if (c.calculatorKeys) {
            // A case that both computes and is refused would leave its expectations unclear, so
            // such a case fails at once.
            if (c.refused) FAIL() << "a case either types or computes a refused amount";
            QTest::keyClick(&sum_, Qt::Key_F4);
            Calculator* calculator = sum_.calculator();
            ASSERT_TRUE(calculator->isVisible());
            QTest::keyClicks(calculator, inDesktopForm(c.calculatorKeys));
            // The calculator hides once it hands a result back. If it is still visible, the result
            // was out of range.
            if (calculator->isVisible()) {
                // No result handed back: the display says why; Esc gives up.
                EXPECT_EQ(calculator->findChild<QLabel*>("display")->text(), "Fuori limite");
                QTest::keyClick(calculator, Qt::Key_Escape);
                // Reload puts the stored amount back into the edit, so moving the focus away posts
                // nothing.
                sum_.reload();
            }
        }
        // Moving the focus away is what commits the entry and runs the range check.
        other_.setFocus(Qt::TabFocusReason);
        if (c.refused) {
            // The range message comes through the event loop and the answerer, so the check waits
            // up to 2 s for it.
            QTRY_VERIFY_WITH_TIMEOUT(!messages_.isEmpty(), 2000);
            EXPECT_EQ(messages_, QStringList{QString::fromStdString(amountRangeMessage())});
            EXPECT_EQ(window_.focusWidget(), &sum_) << "the focus stays in the field";
            EXPECT_EQ(sum_.text(), inDesktopForm(c.typed)) << "the typing is kept";
            sum_.reload();
        } else {
            // A short wait gives the answerer a chance to catch any box that should not have
            // appeared.
            QTest::qWait(10);
            EXPECT_TRUE(messages_.isEmpty()) << messages_.join('|').toStdString();
        }
        EXPECT_EQ(table_.field(0).asAmount(), c.stored);
        // A refused case kept the focus in the field, so the focus is moved again to see the
        // display form.
        other_.setFocus(Qt::TabFocusReason);
        EXPECT_EQ(sum_.text(), inDesktopForm(c.shown));
    }
}

TEST_F(DesktopNumbersTest, anAmountTooWideForItsEditShowsAsMarksAndWholeInTheHint)
{
    table_.append();
    // The widest amount allowed, which needs 19 characters in its grouped form.
    table_.field(0).setAsAmount(-999999999999.99);
    other_.setFocus(Qt::TabFocusReason);
    const QString whole = inDesktopForm("-999G999G999G999D99");
    struct Case {
        int width;
        bool whole;
    };
    // The widths alternate between wide and narrow, so the switch is checked in both directions.
    const Case cases[] = {{400, true}, {90, false}, {300, true}, {40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        QToolTip::hideText();  // it fades out
        ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }, 3000));
        sum_.setFixedWidth(c.width);
        // The resize is processed first so the edit can redo its text for the new width.
        QApplication::processEvents();
        if (c.whole) {
            EXPECT_EQ(sum_.text(), whole);
        } else {
            EXPECT_FALSE(sum_.text().isEmpty());
            // The text must be non-empty and made only of '#' marks.
            EXPECT_EQ(sum_.text(), QString(sum_.text().size(), QLatin1Char('#'))) << sum_.text().toStdString();
        }
        // This sends a tooltip request at a point inside the edit. The hint shows the whole amount
        // only while the marks are shown.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), sum_.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&sum_, &help);
        EXPECT_EQ(QToolTip::text(), c.whole ? QString() : whole);
    }
    // Into the edit the amount comes whole, to be typed over.
    sum_.setFocus(Qt::MouseFocusReason);
    // While editing, the amount has no grouping.
    EXPECT_EQ(sum_.text(), inDesktopForm("-999999999999D99"));
}

TEST_F(DesktopNumbersTest, theRangeIsToldInTheDesktopsForm)
{
    // The range limits in the message use the desktop's separators.
    EXPECT_EQ(QString::fromStdString(amountRangeMessage()),
              inDesktopForm("Importo fuori dai limiti: sono ammessi importi da -999999999999D99 a 999999999999D99."));
}

} // namespace
