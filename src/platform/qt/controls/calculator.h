#pragma once
// A small working pocket calculator: the engine that does the arithmetic and
// the widget that drops down below a calculator edit.
#include <QFrame>
#include <string>

class QLabel;

namespace platform::qt {

// Pocket-calculator arithmetic: operations chain left to right, "=" repeats
// nothing, division by zero puts the engine in an error state until cleared;
// so does a result of "=" outside the amounts the register keeps. The
// arithmetic never depends on the C library's locale.
class CalculatorEngine {
public:
    explicit CalculatorEngine(char decimalSeparator = ',') : separator_(decimalSeparator) {}

    void setValue(double value);  // shows value, as a fresh entry
    double value() const;         // the number on the display
    std::string display() const;  // with the decimal separator
    bool error() const { return error_; }

    void digit(int d);
    void point();
    void operation(char op);  // '+', '-', '*', '/'
    void equals();
    void percent();           // x% of the accumulator (plain x/100 without one)
    void negate();
    void backspace();
    void clearEntry();
    void clear();

private:
    static std::string format(double value);
    void apply();

    char separator_;
    std::string entry_ = "0";  // with '.' as separator
    double accumulator_ = 0;
    char pending_ = 0;
    bool fresh_ = true;        // the next digit starts a new entry
    bool error_ = false;
    bool outOfRange_ = false;  // the error is a result out of range
};

// The drop-down calculator. "=" (button, "=" or Enter) gives the result
// through accepted(); Esc gives rejected().
class Calculator : public QFrame {
    Q_OBJECT
public:
    explicit Calculator(QWidget* parent = nullptr);

    void start(double value, char decimalSeparator);
    const CalculatorEngine& engine() const { return engine_; }
    void press(const QString& key);  // a button's caption

signals:
    void accepted(double value);
    void rejected();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    CalculatorEngine engine_;
    QLabel* display_ = nullptr;
};

} // namespace platform::qt
