#pragma once
// A data-aware amount edit with a drop-down calculator. Away from the focus
// it shows the amount as "###,###,##0.00" (thousands grouped, two decimals,
// the desktop's separators); while being edited it shows and takes a plain
// number. The calculator's result goes into the field. An amount outside
// the range the register keeps is refused with a message. An amount too
// wide for the edit shows as overflow marks away from the focus, whole in
// the hint: never cut.
#include <QString>

#include "platform/qt/controls/db_line_edit.h"
#include "platform/regional/regional_settings.h"

namespace platform::qt {

class Calculator;

// "###,###,##0.00" under `rs`; the thousands separator is the other one of
// "." and "," than the decimal separator.
QString formatGroupedAmount(double value, const RegionalSettings& rs = currentRegional());

class DbCalcEdit : public DbLineEdit {
    Q_OBJECT
public:
    explicit DbCalcEdit(QWidget* parent = nullptr);
    ~DbCalcEdit() override;

    Calculator* calculator() const { return calculator_; }

protected:
    QString fieldText(const Field& field, bool editing) const override;
    void storeText(Field& field, const QString& text) override;
    void aboutToDropDown() override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int textRoom() const;  // pixels the text may take

    Calculator* calculator_ = nullptr;
};

} // namespace platform::qt
