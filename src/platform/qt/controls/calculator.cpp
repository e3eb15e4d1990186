/*
 * Implements the calculator popup. CalculatorEngine keeps the typed entry as text with '.' as its
 * point, along with an accumulator, one pending operator and flags for a fresh entry and for
 * errors. Calculator lays out a 5×4 grid of tool buttons; their clicks and the typed keys both go
 * through press, which updates the engine and then calls refresh to push the display text to the
 * label and to the screen reader. start resets the engine with a separator and a starting value.
 * Equals emits accepted with the result unless the engine is in error, and Escape emits rejected.
 */
#include "platform/qt/controls/calculator.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

#include "platform/qt/accessibility/accessible_texts.h"
#include "platform/qt/accessibility/drop_down_accessible.h"
#include "platform/regional/amount_range.h"

namespace platform::qt {

namespace {
// Entry digits are capped to match the 15-digit precision that format writes.
constexpr std::size_t kMaxDigits = 15;  // what a double holds exactly
}

// The entry's own text form, '.' as separator whatever the C library's
// locale: up to 15 significant digits, no trailing zeros.
std::string CalculatorEngine::format(double value)
{
    if (value == 0) return "0";  // no "-0"
    char buffer[40];
    // Example: 1.0/3 gives "0.333333333333333", and 1e20 gives "1e+20", whose 'e' the digit and
    // point keys check for.
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, res.ptr);
}

void CalculatorEngine::setValue(double value)
{
    clear();
    entry_ = format(value);
}

double CalculatorEngine::value() const
{
    double v = 0;
    // from_chars reads '.' whatever the locale; if the parse fails, v stays 0.
    std::from_chars(entry_.data(), entry_.data() + entry_.size(), v);
    return v;
}

std::string CalculatorEngine::display() const
{
    // The error text hides the entry until C or CE resets the engine.
    if (error_) return outOfRange_ ? "Fuori limite" : "Errore";
    std::string shown = entry_;
    for (char& c : shown)
        if (c == '.') c = separator_;
    return shown;
}

void CalculatorEngine::digit(int d)
{
    if (error_ || d < 0 || d > 9) return;
    // After an operator or equals, the first digit starts a new entry.
    if (fresh_) {
        entry_ = "0";
        fresh_ = false;
    }
    std::size_t digits = 0;
    for (char c : entry_) digits += (c >= '0' && c <= '9');
    // An exponent form cannot be extended by digits, so typing a digit replaces it.
    if (entry_.find('e') != std::string::npos) entry_ = "0";
    // A lone zero is replaced rather than extended: "0" then 7 gives "7", and "-0" gives "-7".
    if (entry_ == "0" || entry_ == "-0") {
        entry_.back() = static_cast<char>('0' + d);
        return;
    }
    // Digits are counted without the point or the sign, so "-0.12345678901234" already holds 15
    // and takes no more.
    if (digits >= kMaxDigits) return;
    entry_ += static_cast<char>('0' + d);
}

void CalculatorEngine::point()
{
    if (error_) return;
    if (fresh_) {
        entry_ = "0";
        fresh_ = false;
    }
    // A second point is ignored, and so is a point on an exponent form.
    if (entry_.find_first_of(".e") == std::string::npos) entry_ += '.';
}

void CalculatorEngine::apply()
{
    const double operand = value();
    switch (pending_) {
    case '+': accumulator_ += operand; break;
    case '-': accumulator_ -= operand; break;
    case '*': accumulator_ *= operand; break;
    case '/':
        if (operand == 0) {
            error_ = true;
            return;
        }
        accumulator_ /= operand;
        break;
    default: accumulator_ = operand; break;
    }
    // Overflow to infinity, as in 1e300 * 1e300, also becomes an error.
    if (!std::isfinite(accumulator_)) {
        error_ = true;
        return;
    }
    entry_ = format(accumulator_);
}

void CalculatorEngine::operation(char op)
{
    if (error_) return;
    // Operators chain from left to right: 2 + 3 * shows 5 before the multiplication. A second
    // operator pressed straight after the first only replaces the pending one.
    if (pending_ && !fresh_)
        apply();
    else if (!pending_)
        accumulator_ = value();
    pending_ = op;
    fresh_ = true;
}

void CalculatorEngine::equals()
{
    if (error_) return;
    if (pending_) apply();
    // Pressing = again repeats nothing, because the pending operator is cleared.
    pending_ = 0;
    fresh_ = true;
    // The result goes into an amount: one the register cannot keep is none.
    if (!error_ && !amountInRange(value())) error_ = outOfRange_ = true;
}

void CalculatorEngine::percent()
{
    if (error_) return;
    // With an operator pending, the entry is a percentage of the accumulator: 200 + 10 % shows 20,
    // and = then gives 220. With none pending, 50 % gives 0.5.
    const double share = pending_ ? accumulator_ * value() / 100 : value() / 100;
    entry_ = format(share);
    fresh_ = false;
}

void CalculatorEngine::negate()
{
    if (error_) return;
    // A zero without a point stays unsigned, but "0." can take a sign, so "-0.5" can be typed.
    if (entry_[0] == '-')
        entry_.erase(0, 1);
    else if (value() != 0 || entry_.find('.') != std::string::npos)
        entry_.insert(0, 1, '-');
    fresh_ = false;
}

void CalculatorEngine::backspace()
{
    if (error_ || fresh_) return;
    entry_.pop_back();
    // Removing the last digit of "-7" leaves "-", which falls back to "0".
    if (entry_.empty() || entry_ == "-") entry_ = "0";
}

void CalculatorEngine::clearEntry()
{
    entry_ = "0";
    fresh_ = true;
    // CE clears the whole calculation only in error; otherwise the accumulator and the pending
    // operator stay.
    if (error_) clear();
}

void CalculatorEngine::clear()
{
    entry_ = "0";
    accumulator_ = 0;
    pending_ = 0;
    fresh_ = true;
    error_ = outOfRange_ = false;
}

namespace {
// Button captions, row by row, as on a desk calculator.
const char* const kKeys[5][4] = {
    {"C", "CE", "\u2190", "/"},
    {"7", "8", "9", "*"},
    {"4", "5", "6", "-"},
    {"1", "2", "3", "+"},
    {"0", "\u00b1", ".", "="},
};
}

// Qt::Popup makes the frame a popup window, which closes when the user clicks outside it.
Calculator::Calculator(QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);

    display_ = new QLabel(this);
    display_->setObjectName("display");
    display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    display_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    display_->setAutoFillBackground(true);
    display_->setBackgroundRole(QPalette::Base);
    display_->setMinimumHeight(22);
    // The display holds the focus, so that a screen reader speaks it as it
    // changes; the keys go on to the calculator.
    display_->setFocusPolicy(Qt::StrongFocus);
    display_->setAccessibleDescription(accessibility::text(accessibility::Text::CalculatorDisplay));
    setAccessibleName(accessibility::text(accessibility::Text::Calculator));
    column->addWidget(display_);

    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) {
            auto* button = new QToolButton(this);
            const QString key = QString::fromUtf8(kKeys[r][c]);
            button->setText(key);
            button->setObjectName("key_" + key);
            // Clicking a key never takes the focus from the display.
            button->setFocusPolicy(Qt::NoFocus);
            button->setFixedSize(32, 24);
            // The caption is captured by value and sent through press, the same path as typed
            // keys.
            connect(button, &QToolButton::clicked, this, [this, key] { press(key); });
            grid->addWidget(button, r, c);
        }
    column->addLayout(grid);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(display_);
    refresh();
}

void Calculator::start(double value, char decimalSeparator)
{
    // A fresh engine drops any earlier calculation and error.
    engine_ = CalculatorEngine(decimalSeparator);
    engine_.setValue(value);
    // The decimal key shows the desktop's separator.
    if (auto* key = findChild<QToolButton*>("key_.")) key->setText(QString(QChar(decimalSeparator)));
    refresh();
}

void Calculator::press(const QString& key)
{
    // Only the first character tells a digit from the other keys; an empty key changes nothing but
    // still refreshes.
    const QChar k = key.isEmpty() ? QChar() : key[0];
    if (k.isDigit())
        engine_.digit(k.digitValue());
    else if (key == "." || key == ",")
        engine_.point();
    else if (key == "+" || key == "-" || key == "*" || key == "/")
        engine_.operation(k.toLatin1());
    else if (key == "%")
        engine_.percent();
    else if (key == QString::fromUtf8("\u00b1"))
        engine_.negate();
    else if (key == QString::fromUtf8("\u2190"))
        engine_.backspace();
    else if (key == "CE")
        engine_.clearEntry();
    else if (key == "C")
        engine_.clear();
    else if (key == "=") {
        engine_.equals();
        refresh();
        // accepted is not emitted while the display shows the error or out-of-range text.
        if (!engine_.error()) emit accepted(engine_.value());
        return;
    }
    refresh();
}

void Calculator::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Equal: press("="); return;
    case Qt::Key_Escape: emit rejected(); return;
    case Qt::Key_Backspace: press(QString::fromUtf8("\u2190")); return;
    case Qt::Key_Delete: press("CE"); return;
    default: break;
    }
    const QString text = event->text();
    // Both '.' and ',' act as the point, whichever separator the display shows; '%' has no button
    // and is reached only from the keyboard.
    if (text.size() == 1 && QString("0123456789.,+-*/%").contains(text)) {
        press(text);
        return;
    }
    QFrame::keyPressEvent(event);
}

void Calculator::refresh()
{
    const QString shown = QString::fromStdString(engine_.display());
    display_->setText(shown);
    // Told as a change of the focused display's name.
    display_->setAccessibleName(shown);
    accessibility::calculatorDisplayChanged(display_);
}

} // namespace platform::qt
