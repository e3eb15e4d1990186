/*
 * Builds a column's custom filter dialog with two operator lists and two value editors joined by
 * an AND or OR choice, and turns them into one filter node for that column. The second list starts
 * with an extra blank entry, so every place that maps a list index to operators_ subtracts the
 * list's number (0 or 1). The constructor fills the widgets from the column's present condition
 * and enables each value editor by its operator. result() builds the node, and accept() stores it
 * in the shared FilterState or keeps the dialog open.
 */
#include "platform/qt/filter/filter_custom_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/accessibility/accessible_texts.h"
#include "platform/qt/filter/filter_ui_text.h"
#include "platform/qt/filter/filter_value_edit.h"
#include "platform/qt/app/message_boxes.h"

namespace platform::qt {

using namespace platform::grid;

FilterCustomDialog::FilterCustomDialog(FilterState& state, int column, QWidget* parent)
    : QDialog(parent), state_(state), column_(column)
{
    const FilterColumn& col = state.columns()[static_cast<std::size_t>(column)];
    // Both lists follow this order, so a list index, minus the blank entry in the second list, is
    // an index into operators_.
    operators_ = operatorsFor(col, FilterDialog::Custom);
    setWindowTitle(filterUiText("Custom Filter"));
    setObjectName("FilterCustomDialog");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(filterUiText("Show rows where:"), this));
    auto* caption = new QLabel(fromCp1252(col.caption) + " ", this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption);

    auto* grid = new QGridLayout;
    grid->setColumnMinimumWidth(0, 12);
    for (int i = 0; i < 2; ++i) {
        ops_[i] = new QComboBox(this);
        ops_[i]->setObjectName(QString("operator%1").arg(i + 1));
        // Index 0 of the second list maps to -1 in operatorChanged and result, which disables its
        // value and drops the second condition.
        if (i == 1) ops_[i]->addItem(QString());  // leaves the second condition out
        for (FilterOperator op : operators_) ops_[i]->addItem(filterUiText(operatorDefaultText(op)));
        ops_[i]->setMinimumWidth(170);
        values_[i] = new FilterValueEdit(this);
        values_[i]->setObjectName(QString("value%1").arg(i + 1));
        values_[i]->setColumn(col);
        values_[i]->setMinimumWidth(170);
        // Named by the column and their place: no caption stands beside them.
        using accessibility::Text;
        const QString column = fromCp1252(col.caption) + QStringLiteral(", ");
        // (A list's name is its current choice: the place goes in its description.)
        ops_[i]->setAccessibleDescription(column + accessibility::text(i == 0 ? Text::FirstOperator : Text::SecondOperator));
        values_[i]->lineEdit()->setAccessibleName(column + accessibility::text(i == 0 ? Text::FirstValue : Text::SecondValue));
        // The lists are filled before this connect, so adding items does not call operatorChanged;
        // later setCurrentIndex calls in fill do.
        connect(ops_[i], &QComboBox::currentIndexChanged, this, [this, i] { operatorChanged(i); });
    }
    grid->addWidget(ops_[0], 0, 1);
    grid->addWidget(values_[0], 0, 2);
    and_ = new QRadioButton(filterUiText("AND"), this);
    or_ = new QRadioButton(filterUiText("OR"), this);
    and_->setChecked(true);
    auto* join = new QHBoxLayout;
    join->addWidget(and_);
    join->addSpacing(16);
    join->addWidget(or_);
    join->addStretch();
    grid->addLayout(join, 1, 1, 1, 2);
    grid->addWidget(ops_[1], 2, 1);
    grid->addWidget(values_[1], 2, 2);
    layout->addLayout(grid);

    // "Usa", a blank, the wildcard, a blank and the hint.
    const QString use = filterUiText("Use");
    layout->addSpacing(6);
    layout->addWidget(new QLabel(use + " _ " + filterUiText("to represent any single character"), this));
    layout->addWidget(new QLabel(use + " % " + filterUiText("to represent any series of characters"), this));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(filterUiText("OK"), this);
    cancel_ = new QPushButton(filterUiText("Cancel"), this);
    ok_->setDefault(true);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &FilterCustomDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &FilterCustomDialog::reject);

    // The column's present conditions.
    ops_[1]->setCurrentIndex(0);
    // A single condition fills the first row. A group fills both rows only if it has at most two
    // children and uses AND or OR. NOT groups and larger groups leave the defaults: the first
    // operator, a blank second list and AND.
    if (std::optional<FilterNode> present = state.columnCondition(column)) {
        if (!present->group) {
            fill(0, *present);
        } else if (present->children.size() <= 2 && present->boolOperator != BoolOperator::NotAnd
                   && present->boolOperator != BoolOperator::NotOr) {
            (present->boolOperator == BoolOperator::Or ? or_ : and_)->setChecked(true);
            for (std::size_t i = 0; i < present->children.size(); ++i) fill(static_cast<int>(i), present->children[i]);
        }
    }
    // Both are called directly because fill may leave an index unchanged, which emits no signal,
    // and the value editors must still match their operators.
    operatorChanged(0);
    operatorChanged(1);
    values_[0]->setFocus();
    // Sized once all widgets and present values are in place, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

// Skips groups and any operator not offered for this column, and takes only the first value.
void FilterCustomDialog::fill(int which, const FilterNode& condition)
{
    if (condition.group) return;
    auto it = std::find(operators_.begin(), operators_.end(), condition.op);
    if (it == operators_.end()) return;
    // For example, an operator at position 3 of operators_ is item 3 of the first list and item 4
    // of the second.
    ops_[which]->setCurrentIndex(static_cast<int>(it - operators_.begin()) + which);
    if (!condition.values.empty()) values_[which]->setValue(condition.values[0]);
}

void FilterCustomDialog::operatorChanged(int which)
{
    // For example, the second list at its blank entry gives 0 - 1 = -1, so takesValue is false and
    // the editor is disabled.
    const int index = ops_[which]->currentIndex() - which;
    const bool takesValue = index >= 0 && operatorValueCount(operators_[static_cast<std::size_t>(index)]) > 0;
    values_[which]->setEnabled(takesValue);
}

// Walks both rows and skips a blank second row. Each operator that takes a value must get a
// convertible value from its editor, or the whole result fails.
std::optional<FilterNode> FilterCustomDialog::result()
{
    FilterNode parts[2];
    int count = 0;
    for (int i = 0; i < 2; ++i) {
        const int index = ops_[i]->currentIndex() - i;
        if (index < 0) continue;
        const FilterOperator op = operators_[static_cast<std::size_t>(index)];
        FilterNode c = FilterNode::makeCondition(column_, op);
        if (operatorValueCount(op) > 0) {
            std::optional<FilterValue> v = values_[i]->value();
            // On a value that does not convert, the message is shown and the faulty text is
            // focused and selected for retyping.
            if (!v) {
                showMessage(this, values_[i]->invalidMessage());
                values_[i]->setFocus();
                values_[i]->lineEdit()->selectAll();
                return std::nullopt;
            }
            c.values.push_back(*v);
        }
        parts[count++] = std::move(c);
    }
    // With the second list blank, only the first condition is returned. Otherwise both go under a
    // group with the checked joining operator.
    if (count == 1) return parts[0];
    FilterNode g = FilterNode::makeGroup(or_->isChecked() ? BoolOperator::Or : BoolOperator::And);
    g.children = {parts[0], parts[1]};
    return g;
}

// The choice is remembered and then set as the column's condition before the dialog closes. A
// nullopt from result() skips both.
void FilterCustomDialog::accept()
{
    std::optional<FilterNode> r = result();
    if (!r) return;  // stays open
    state_.rememberChoice(column_, *r);
    state_.setColumnCondition(column_, *r);
    QDialog::accept();
}

} // namespace platform::qt
