#include "platform/grid/filter_dropdown.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "platform/grid/filter_text.h"
#include "platform/grid/grid_texts.h"

namespace platform::grid {

ColumnValues columnValues(const MemTable& table, int field)
{
    ColumnValues out;
    if (field < 0 || !table.isOpen()) return out;
    const std::size_t n = table.recordCount();
    const FieldType type = table.fieldDef(field).type;
    if (type == FieldType::Text) {
        // Most registers repeat their texts: keep each once before sorting.
        std::unordered_set<std::string_view> seen;
        seen.reserve(1024);
        for (std::size_t p = 0; p < n; ++p) {
            const RowId r = table.rowAt(p);
            if (table.isNull(r, field)) out.hasBlanks = true;
            else seen.insert(table.textValue(r, field));
        }
        std::vector<std::string_view> texts(seen.begin(), seen.end());
        std::sort(texts.begin(), texts.end());
        out.values.reserve(texts.size());
        for (std::string_view t : texts) out.values.push_back(textValue(t));
        return out;
    }
    std::vector<double> numbers;
    numbers.reserve(n);
    for (std::size_t p = 0; p < n; ++p) {
        const RowId r = table.rowAt(p);
        if (table.isNull(r, field)) out.hasBlanks = true;
        else numbers.push_back(type == FieldType::Date ? table.dateValue(r, field) : table.amountValue(r, field));
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    out.values.reserve(numbers.size());
    for (double d : numbers) out.values.push_back(type == FieldType::Date ? dateValue(static_cast<Date>(d)) : amountValue(d));
    return out;
}

ColumnDropDown::ColumnDropDown(FilterState& state, int column) : state_(state), column_(column)
{
    const FilterColumns& cols = state.columns();
    if (column >= 0 && static_cast<std::size_t>(column) < cols.size()) type_ = cols[static_cast<std::size_t>(column)].type;
    if (const MemTable* t = state.view().table()) values_ = columnValues(*t, state.view().fieldOf(column));
    recent_ = state.recentChoices(column);
    fixed_ = values_.hasBlanks ? 4 : 2;
}

std::size_t ColumnDropDown::count() const { return fixed_ + recent_.size() + values_.values.size(); }

ColumnDropDown::Kind ColumnDropDown::kind(std::size_t index) const
{
    if (index == 0) return Kind::All;
    if (index == 1) return Kind::Custom;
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
        if (!n.group && n.op == FilterOperator::Equal && n.values.size() == 1 && !n.values[0].null)
            return valueText(n.values[0], type_);
        return filterText(n, state_.columns());
    }
    case Kind::Value: return valueText(values_.values[index - fixed_ - recent_.size()], type_);
    }
    return {};
}

std::size_t ColumnDropDown::lastRecentIndex() const { return recent_.empty() ? count() : fixed_ + recent_.size() - 1; }

std::size_t ColumnDropDown::currentIndex() const
{
    const std::optional<FilterNode> cond = state_.columnCondition(column_);
    if (!cond) return 0;
    if (!cond->group && cond->values.empty()) {
        if (fixed_ == 4 && cond->op == FilterOperator::Blank) return 2;
        if (fixed_ == 4 && cond->op == FilterOperator::NotBlank) return 3;
    }
    if (!cond->group && cond->op == FilterOperator::Equal && cond->values.size() == 1 && !cond->values[0].null) {
        const std::vector<FilterValue>& v = values_.values;
        auto it = std::lower_bound(v.begin(), v.end(), cond->values[0],
                                   [](const FilterValue& a, const FilterValue& b) { return Value::compare(a, b) < 0; });
        if (it != v.end() && *it == cond->values[0])
            return fixed_ + recent_.size() + static_cast<std::size_t>(it - v.begin());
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
        return FilterNode::makeCondition(column_, FilterOperator::Equal, {values_.values[index - fixed_ - recent_.size()]});
    default: return FilterNode::makeGroup();
    }
}

bool ColumnDropDown::choose(std::size_t index)
{
    if (index >= count()) return false;
    switch (kind(index)) {
    case Kind::Custom: return false;
    case Kind::All: state_.setColumnCondition(column_, std::nullopt); return true;
    case Kind::Blanks:
    case Kind::NonBlanks: state_.setColumnCondition(column_, conditionAt(index)); return true;
    case Kind::Recent:
    case Kind::Value: {
        const FilterNode cond = conditionAt(index);
        state_.rememberChoice(column_, cond);
        state_.setColumnCondition(column_, cond);
        return true;
    }
    }
    return false;
}

} // namespace platform::grid
