// The drop-down calculator: its arithmetic, and the widget pressed as a
// person would.
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <clocale>
#include <gtest/gtest.h>
#include <string>

#include "platform/qt/controls/calculator.h"

namespace {

using platform::qt::Calculator;
using platform::qt::CalculatorEngine;

// Plays a key sequence on the engine: digits, '.', + - * /, '=', '%',
// 'n' (sign), 'b' (backspace), 'e' (clear entry), 'c' (clear).
void play(CalculatorEngine& engine, const std::string& keys)
{
    for (char k : keys) {
        if (k >= '0' && k <= '9') engine.digit(k - '0');
        else if (k == '.') engine.point();
        else if (k == '=') engine.equals();
        else if (k == '%') engine.percent();
        else if (k == 'n') engine.negate();
        else if (k == 'b') engine.backspace();
        else if (k == 'e') engine.clearEntry();
        else if (k == 'c') engine.clear();
        else engine.operation(k);
    }
}

TEST(CalculatorEngineTest, worksLikeADeskCalculator)
{
    struct Case {
        const char* keys;
        const char* display;
    };
    constexpr Case cases[] = {
        {"", "0"},
        {"12.5", "12,5"},
        {"12+30=", "42"},
        {"2+3*4=", "20"},          // left to right, as a desk calculator
        {"10-4-3=", "3"},
        {"7/2=", "3,5"},
        {"1/3*3=", "1"},
        {"5+", "5"},               // the operand stays shown
        {"5+*2=", "10"},           // the last operator pressed counts
        {"200+10%", "20"},         // a share of the accumulator
        {"200+10%=", "220"},
        {"50%", "0,5"},
        {"12n", "-12"},
        {"12nn", "12"},
        {"0n", "0"},
        {"123b", "12"},
        {"1bb", "0"},
        {"12+34e5=", "17"},
        {"12+34c", "0"},
        {"0.1+0.2=", "0,3"},
        {"1..5", "1,5"},
        {"0007", "7"},
        {"9/0=", "Errore"},
        {"9/0=5+1=", "Errore"},    // only clearing leaves the error
        {"9/0=c5", "5"},
        {"1234567890123456789", "123456789012345"},
        {"1.5+1=", "2,5"},
        {"0.125*8=", "1"},
        {"1/8=", "0,125"},
        {"999999999999.99=", "999999999999,99"},  // the largest amount the register keeps
        {"999999999999.99n=", "-999999999999,99"},
        {"999999999999.99+0.01=", "Fuori limite"},
        {"999999999999.99n-0.01=", "Fuori limite"},
        {"99999999*99999999=", "Fuori limite"},
        {"99999999*99999999=c2", "2"},
    };
    // The C library's numeric locale follows the desktop's: on an Italian
    // desktop its decimal separator is a comma. The arithmetic ignores it.
    for (const char* locale : {"it_IT.UTF-8", "en_US.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << "not generated here (tools/test.sh generates it)";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.keys);
            CalculatorEngine engine(',');
            play(engine, c.keys);
            EXPECT_EQ(engine.display(), c.display);
        }
    }
    std::setlocale(LC_ALL, "");
}

TEST(CalculatorEngineTest, startsFromAValueAndReplacesItWhenTypingBegins)
{
    CalculatorEngine engine('.');
    engine.setValue(1234.5);
    EXPECT_EQ(engine.display(), "1234.5");
    play(engine, "*2=");
    EXPECT_DOUBLE_EQ(engine.value(), 2469);
    engine.setValue(99);
    play(engine, "7");
    EXPECT_EQ(engine.display(), "7");
}

TEST(CalculatorTest, equalsGivesTheResultAndEscGivesUp)
{
    Calculator calculator;
    calculator.start(100, ',');
    QSignalSpy accepted(&calculator, &Calculator::accepted);
    QSignalSpy rejected(&calculator, &Calculator::rejected);

    for (const char* key : {"+", "2", "5", ",", "5"})
        QTest::mouseClick(calculator.findChild<QToolButton*>(QStringLiteral("key_") + (key[0] == ',' ? "." : key)),
                          Qt::LeftButton);
    EXPECT_EQ(calculator.engine().display(), "25,5");
    QTest::keyClick(&calculator, Qt::Key_Return);
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_DOUBLE_EQ(accepted[0][0].toDouble(), 125.5);

    QTest::keyClicks(&calculator, "3*3");
    QTest::keyClick(&calculator, Qt::Key_Escape);
    EXPECT_EQ(rejected.size(), 1);
    EXPECT_EQ(accepted.size(), 1);

    // A division by zero gives no result, nor does an amount the register
    // cannot keep.
    for (const char* keys : {"/0=", "*1000000000000="}) {
        SCOPED_TRACE(keys);
        calculator.start(1, ',');
        QTest::keyClicks(&calculator, keys);
        EXPECT_EQ(accepted.size(), 1);
    }
    EXPECT_EQ(calculator.findChild<QLabel*>("display")->text(), "Fuori limite");
}

TEST(CalculatorTest, readsAndHandsBackNumbersWhateverTheCLibraryLocale)
{
    // 1.5 typed with the keypad's point must stay one and a half.
    ASSERT_NE(std::setlocale(LC_ALL, "it_IT.UTF-8"), nullptr) << "not generated here (tools/test.sh generates it)";
    Calculator calculator;
    QSignalSpy accepted(&calculator, &Calculator::accepted);
    struct Case {
        double start;
        char separator;
        const char* keys;
        const char* shown;
        double result;
    };
    const Case cases[] = {
        {0, ',', "1.5+1=", "2,5", 2.5},
        {0, '.', "1,5+1=", "2.5", 2.5},
        {1234.56, ',', "*2=", "2469,12", 2469.12},
        {0.1, '.', "+0.2=", "0.3", 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        accepted.clear();
        calculator.start(c.start, c.separator);
        QTest::keyClicks(&calculator, c.keys);
        EXPECT_EQ(calculator.engine().display(), c.shown);
        ASSERT_EQ(accepted.size(), 1);
        EXPECT_DOUBLE_EQ(accepted[0][0].toDouble(), c.result);
    }
    std::setlocale(LC_ALL, "");
}

} // namespace
