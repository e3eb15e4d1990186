// The drop-down calculator: its arithmetic, and the widget pressed as a
// person would.
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <string>

#include "platform/qt/calculator.h"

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

TEST(CalculatorEngineTest, WorksLikeADeskCalculator)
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        CalculatorEngine engine(',');
        play(engine, c.keys);
        EXPECT_EQ(engine.display(), c.display);
    }
}

TEST(CalculatorEngineTest, StartsFromAValueAndReplacesItWhenTypingBegins)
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

TEST(CalculatorTest, EqualsGivesTheResultAndEscGivesUp)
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

    // A division by zero gives no result.
    calculator.start(1, ',');
    QTest::keyClicks(&calculator, "/0=");
    EXPECT_EQ(accepted.size(), 1);
}

} // namespace
