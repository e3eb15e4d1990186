#include "platform/grid/filter_dropdown.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <thread>

#include "platform/grid/filter_text.h"
#include "platform/grid/grid_texts.h"

namespace platform::grid {

namespace {

// Sorts a long list on two cores: each half on its own, then merged. A
// million values are listed in about half the time.
template <typename T, typename Less>
void sortOnTwoCores(std::vector<T>& v, Less less)
{
    constexpr std::size_t kWorthASecondThread = 100000;
    if (v.size() < kWorthASecondThread || std::thread::hardware_concurrency() < 2) {
        std::sort(v.begin(), v.end(), less);
        return;
    }
    const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::thread first([&] { std::sort(v.begin(), middle, less); });
    std::sort(middle, v.end(), less);
    first.join();
    std::inplace_merge(v.begin(), middle, v.end(), less);
}

} // namespace

ColumnValues columnValues(const MemTable& table, int field)
{
    ColumnValues out;
    if (field < 0 || !table.isOpen()) return out;
    const std::size_t n = table.recordCount();
    out.type = table.fieldDef(field).type;
    if (out.type == FieldType::Text) {
        // Sorted as plain numbers: the first sixteen bytes packed into two,
        // and a hash of the rest, so that a million texts sort without
        // reading them again and equal texts end up side by side. Texts that
        // share their first sixteen bytes and differ later are then put in
        // order among themselves, by their bytes.
        struct Entry {
            std::uint64_t head, next, rest;
            std::string_view text;
        };
        const auto pack = [](std::string_view t, std::size_t from) {
            std::uint64_t key = 0;
            for (std::size_t i = from; i < from + 8; ++i)
                key = (key << 8) | (i < t.size() ? static_cast<unsigned char>(t[i]) : 0u);
            return key;
        };
        const auto hashRest = [](std::string_view t) {
            if (t.size() <= 16) return static_cast<std::uint64_t>(t.size());
            std::uint64_t h = 14695981039346656037ull ^ t.size();
            for (std::size_t i = 16; i < t.size(); ++i) h = (h ^ static_cast<unsigned char>(t[i])) * 1099511628211ull;
            return h;
        };
        std::vector<Entry> entries;
        entries.reserve(n);
        for (std::size_t p = 0; p < n; ++p) {
            const RowId r = table.rowAt(p);
            if (table.isNull(r, field)) {
                out.hasBlanks = true;
                continue;
            }
            const std::string_view t = table.textValue(r, field);
            entries.push_back({pack(t, 0), pack(t, 8), hashRest(t), t});
        }
        sortOnTwoCores(entries, [](const Entry& a, const Entry& b) {
            if (a.head != b.head) return a.head < b.head;
            if (a.next != b.next) return a.next < b.next;
            return a.rest < b.rest;
        });
        std::vector<std::string_view> run;
        for (std::size_t i = 0; i < entries.size();) {
            // One run of texts with the same first sixteen bytes.
            std::size_t end = i + 1;
            while (end < entries.size() && entries[end].head == entries[i].head && entries[end].next == entries[i].next)
                ++end;
            run.clear();
            for (std::size_t k = i; k < end; ++k)
                if (k == i || entries[k].rest != entries[k - 1].rest || entries[k].text != entries[k - 1].text)
                    run.push_back(entries[k].text);
            if (run.size() > 1) {
                std::sort(run.begin(), run.end());
                run.erase(std::unique(run.begin(), run.end()), run.end());
            }
            out.texts.insert(out.texts.end(), run.begin(), run.end());
            i = end;
        }
        return out;
    }
    out.numbers.reserve(n);
    for (std::size_t p = 0; p < n; ++p) {
        const RowId r = table.rowAt(p);
        if (table.isNull(r, field)) out.hasBlanks = true;
        else out.numbers.push_back(out.type == FieldType::Date ? table.dateValue(r, field) : table.amountValue(r, field));
    }
    sortOnTwoCores(out.numbers, std::less<double>());
    out.numbers.erase(std::unique(out.numbers.begin(), out.numbers.end()), out.numbers.end());
    return out;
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
    fixed_ = values_->hasBlanks ? 4 : 2;
}

std::size_t ColumnDropDown::count() const { return fixed_ + recent_.size() + values_->size(); }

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
    case Kind::Value: return valueText(values_->at(index - fixed_ - recent_.size()), type_);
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
        const std::size_t at = values_->find(cond->values[0]);
        if (at < values_->size()) return fixed_ + recent_.size() + at;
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
