/*
 * Lists a column's filter entries from the filter state and turns a chosen entry into a condition.
 * Entry indexes are laid out in bands: two fixed entries, two more for blanks when values_ reports
 * some, then the recent choices, then the distinct values. kind() maps an index to its band, and
 * text(), conditionAt() and choose() read the band with its offset subtracted. columnValues builds
 * a temporary ColumnValueIndex just to copy its values out.
 */
#include "platform/grid/filter_dropdown.h"

#include <algorithm>

#include "platform/grid/column_value_index.h"
#include "platform/grid/filter_text.h"
#include "platform/grid/grid_texts.h"

namespace platform::grid {

ColumnValues columnValues(const MemTable& table, int field)
{
    if (field < 0 || !table.isOpen()) return {};
    // The returned texts point into the table, not into the index, so they outlive it.
    return ColumnValueIndex(table, field).values();
}

FilterValue ColumnValues::at(std::size_t index) const
{
    switch (type) {
    case FieldType::Text: return textValue(texts[index]);
    case FieldType::Date: return dateValue(static_cast<Date>(numbers[index]));
    case FieldType::Amount: return amountValue(numbers[index]);
    }
    return {};
}

std::size_t ColumnValues::find(const FilterValue& value) const
{
    if (value.null) return size();
    if (type == FieldType::Text) {
        auto it = std::lower_bound(texts.begin(), texts.end(), std::string_view(value.text));
        return it != texts.end() && *it == value.text ? static_cast<std::size_t>(it - texts.begin()) : size();
    }
    auto it = std::lower_bound(numbers.begin(), numbers.end(), value.number);
    return it != numbers.end() && *it == value.number ? static_cast<std::size_t>(it - numbers.begin()) : size();
}

ColumnDropDown::ColumnDropDown(FilterState& state, int column) : state_(state), column_(column)
{
    const FilterColumns& cols = state.columns();
    if (column >= 0 && static_cast<std::size_t>(column) < cols.size()) type_ = cols[static_cast<std::size_t>(column)].type;
    values_ = state.distinctValues(column);
    recent_ = state.recentChoices(column);
    // fixed_ is where the recent band starts: 4 when the blank entries are listed, else 2.
    fixed_ = values_ && values_->hasBlanks() ? 4 : 2;
}

std::size_t ColumnDropDown::count() const { return fixed_ + recent_.size() + (values_ ? values_->size() : 0); }

ColumnDropDown::Kind ColumnDropDown::kind(std::size_t index) const
{
    if (index == 0) return Kind::All;
    if (index == 1) return Kind::Custom;
    // With fixed_ at 2 this line is never reached for indexes 2 and 3, which fall to the recent or
    // value bands.
    if (index < fixed_) return index == 2 ? Kind::Blanks : Kind::NonBlanks;
    if (index < fixed_ + recent_.size()) return Kind::Recent;
    return Kind::Value;
}

std::string ColumnDropDown::text(std::size_t index) const
{
    switch (kind(index)) {
    case Kind::All: return gridText("(All)");
    case Kind::Custom: return gridText("(Custom...)");
    case Kind::Blanks: return gridText("(Blanks)");
    case Kind::NonBlanks: return gridText("(NonBlanks)");
    case Kind::Recent: {
        const FilterNode& n = recent_[index - fixed_];
        // A recent plain equality shows just its value, like the value entries below; other
        // conditions show their full filter text.
        if (!n.group && n.op == FilterOperator::Equal && n.values.size() == 1 && !n.values[0].null)
            return valueText(n.values[0], type_);
        return filterText(n, state_.columns());
    }
    case Kind::Value: return valueText(values_->at(index - fixed_ - recent_.size()), type_);
    }
    return {};
}

std::size_t ColumnDropDown::lastRecentIndex() const { return recent_.empty() ? count() : fixed_ + recent_.size() - 1; }

std::size_t ColumnDropDown::currentIndex() const
{
    const std::optional<FilterNode> cond = state_.columnCondition(column_);
    if (!cond) return 0;
    // Blank tests match entries 2 and 3 only when those entries are listed.
    if (!cond->group && cond->values.empty()) {
        if (fixed_ == 4 && cond->op == FilterOperator::Blank) return 2;
        if (fixed_ == 4 && cond->op == FilterOperator::NotBlank) return 3;
    }
    // An equality with a listed value picks that value's entry, ahead of any recent entry equal to
    // it.
    if (!cond->group && cond->op == FilterOperator::Equal && cond->values.size() == 1 && !cond->values[0].null) {
        const std::size_t at = values_ ? values_->find(cond->values[0]) : 0;
        if (values_ && at < values_->size()) return fixed_ + recent_.size() + at;
    }
    for (std::size_t i = 0; i < recent_.size(); ++i)
        if (recent_[i] == *cond) return fixed_ + i;
    return count();
}

FilterNode ColumnDropDown::conditionAt(std::size_t index) const
{
    switch (kind(index)) {
    case Kind::Blanks: return FilterNode::makeCondition(column_, FilterOperator::Blank);
    case Kind::NonBlanks: return FilterNode::makeCondition(column_, FilterOperator::NotBlank);
    case Kind::Recent: return recent_[index - fixed_];
    case Kind::Value:
        return FilterNode::makeCondition(column_, FilterOperator::Equal, {values_->at(index - fixed_ - recent_.size())});
    default: return FilterNode::makeGroup();
    }
}

bool ColumnDropDown::choose(std::size_t index)
{
    // Indexes past the end change nothing and return false.
    if (index >= count()) return false;
    switch (kind(index)) {
    case Kind::Custom: return false;
    case Kind::All: state_.setColumnCondition(column_, std::nullopt); return true;
    case Kind::Blanks:
    case Kind::NonBlanks: state_.setColumnCondition(column_, conditionAt(index)); return true;
    case Kind::Recent:
    case Kind::Value: {
        const FilterNode cond = conditionAt(index);
        // A value or recent entry is remembered as a recent choice before it is set as the
        // column's condition; the fixed entries are not.
        state_.rememberChoice(column_, cond);
        state_.setColumnCondition(column_, cond);
        return true;
    }
    }
    return false;
}

} // namespace platform::grid
