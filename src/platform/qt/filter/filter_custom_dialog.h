#pragma once
// The custom filter dialog of a column: two conditions, each an operator
// list and a value editor by the column's kind, joined by "AND" or "OR".
// It opens with the column's present conditions; "OK" converts both values
// to the column's type, refusing one that does not convert with "Valore non
// valido" and staying open, and then replaces the column's condition.
#include <QDialog>
#include <optional>

#include "platform/grid/filter_state.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace platform::qt {

class FilterValueEdit;

class FilterCustomDialog : public QDialog {
    Q_OBJECT
public:
    FilterCustomDialog(grid::FilterState& state, int column, QWidget* parent = nullptr);

    QComboBox* operatorList(int which) const { return ops_[which]; }
    FilterValueEdit* valueEdit(int which) const { return values_[which]; }
    QRadioButton* andButton() const { return and_; }
    QRadioButton* orButton() const { return or_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // The conditions as filled in; nullopt after showing "Valore non valido".
    std::optional<grid::FilterNode> result();

    void accept() override;

private:
    void fill(int which, const grid::FilterNode& condition);
    void operatorChanged(int which);

    grid::FilterState& state_;
    int column_;
    std::vector<grid::FilterOperator> operators_;
    QComboBox* ops_[2];
    FilterValueEdit* values_[2];
    QRadioButton* and_;
    QRadioButton* or_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

} // namespace platform::qt
