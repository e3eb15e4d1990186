#include "platform/grid/column_value_index.h"

#include <algorithm>
#include <string_view>

#include "platform/grid/filter_dropdown.h"
#include "platform/grid/value_sort.h"

namespace platform::grid {

ColumnValueIndex::ColumnValueIndex(const MemTable& table, int field)
    : table_(table), field_(field), type_(table.fieldDef(field).type)
{
    const std::size_t n = table.recordCount();
    RowId rows = 0;
    for (std::size_t p = 0; p < n; ++p) rows = std::max(rows, table.rowAt(p) + 1);
    // Room for the rows stored later, so that the first of them moves nothing.
    idOfRow_.reserve(rows + rows / 8 + 16);
    idOfRow_.assign(rows, kAbsent);

    std::vector<RowId> held;  // the rows with a value
    held.reserve(n);
    for (std::size_t p = 0; p < n; ++p) {
        const RowId r = table.rowAt(p);
        if (table.isNull(r, field)) {
            idOfRow_[r] = kBlank;
            ++blanks_;
        } else {
            held.push_back(r);
        }
    }

    // Values get their ids in ascending order: sorted_ starts as 0, 1, 2...
    const auto takeValue = [&](std::size_t id, RowId row) {
        if (id == sorted_.size()) {
            sorted_.push_back(static_cast<Id>(id));
            count_.push_back(0);
            if (type_ == FieldType::Text) holder_.push_back(row);
        }
        ++count_[id];
        idOfRow_[row] = static_cast<Id>(id);
    };
    if (type_ == FieldType::Text) {
        std::vector<std::string_view> texts(held.size());
        for (std::size_t i = 0; i < held.size(); ++i) texts[i] = table.textValue(held[i], field);
        const TextOrder sorted = textOrder(texts);
        reserveValues(sorted.order.size() - static_cast<std::size_t>(std::count(sorted.repeats.begin(), sorted.repeats.end(), 1)));
        std::size_t id = 0;
        for (std::size_t k = 0; k < sorted.order.size(); ++k) {
            id += k > 0 && !sorted.repeats[k];
            takeValue(id, held[sorted.order[k]]);
        }
        return;
    }

    std::vector<KeyedItem> items(held.size());
    for (std::size_t i = 0; i < held.size(); ++i)
        items[i] = {orderedKey(numberOf(held[i])), static_cast<std::uint32_t>(i)};
    sortByKey(items);
    std::size_t distinct = items.empty() ? 0 : 1;
    for (std::size_t k = 1; k < items.size(); ++k) distinct += items[k].key != items[k - 1].key;
    reserveValues(distinct);
    std::size_t id = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0 && items[k].key != items[k - 1].key) ++id;
        if (id == number_.size()) number_.push_back(keyedValue(items[k].key));
        takeValue(id, held[items[k].at]);
    }
}

double ColumnValueIndex::numberOf(RowId row) const
{
    return type_ == FieldType::Date ? table_.dateValue(row, field_) : table_.amountValue(row, field_);
}

void ColumnValueIndex::reserveValues(std::size_t distinct)
{
    // A little room for values stored later.
    const std::size_t room = distinct + distinct / 8 + 16;
    count_.reserve(room);
    sorted_.reserve(room);
    if (type_ == FieldType::Text) holder_.reserve(room);
    else number_.reserve(room);
}

ColumnValueIndex::Id ColumnValueIndex::newId(RowId holder, double number)
{
    Id id;
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
    } else {
        id = static_cast<Id>(count_.size());
        count_.push_back(0);
        if (type_ == FieldType::Text) holder_.push_back(kNoRow);
        else number_.push_back(0);
    }
    count_[id] = 1;
    if (type_ == FieldType::Text) holder_[id] = holder;
    else number_[id] = number;
    return id;
}

bool ColumnValueIndex::less(Id id, RowId row) const
{
    if (type_ == FieldType::Text) return table_.textValue(holder_[id], field_) < table_.textValue(row, field_);
    return number_[id] < numberOf(row);
}

bool ColumnValueIndex::same(Id id, RowId row) const
{
    if (type_ == FieldType::Text) return table_.textValue(holder_[id], field_) == table_.textValue(row, field_);
    return number_[id] == numberOf(row);
}

void ColumnValueIndex::rowAdded(RowId row)
{
    if (row >= idOfRow_.size()) idOfRow_.resize(static_cast<std::size_t>(row) + 1, kAbsent);
    if (idOfRow_[row] != kAbsent) rowRemoved(row);
    if (table_.isNull(row, field_)) {
        idOfRow_[row] = kBlank;
        ++blanks_;
        return;
    }
    const auto at = std::lower_bound(sorted_.begin(), sorted_.end(), row, [&](Id id, RowId r) { return less(id, r); });
    if (at != sorted_.end() && same(*at, row)) {
        ++count_[*at];
        idOfRow_[row] = *at;
        return;
    }
    const double number = type_ == FieldType::Text ? 0 : numberOf(row);
    const Id id = newId(row, number);
    sorted_.insert(at, id);
    idOfRow_[row] = id;
}

void ColumnValueIndex::rowRemoved(RowId row)
{
    if (row >= idOfRow_.size() || idOfRow_[row] == kAbsent) return;
    const Id id = idOfRow_[row];
    idOfRow_[row] = kAbsent;
    if (id == kBlank) {
        --blanks_;
        return;
    }
    if (--count_[id] == 0) {
        // The row's value may be unreadable now: the value is found by its id.
        sorted_.erase(std::find(sorted_.begin(), sorted_.end(), id));
        free_.push_back(id);
        return;
    }
    if (type_ == FieldType::Text && holder_[id] == row)
        holder_[id] = static_cast<RowId>(std::find(idOfRow_.begin(), idOfRow_.end(), id) - idOfRow_.begin());
}

FilterValue ColumnValueIndex::at(std::size_t index) const
{
    if (index >= sorted_.size()) return {};
    const Id id = sorted_[index];
    switch (type_) {
    case FieldType::Text: return textValue(table_.textValue(holder_[id], field_));
    case FieldType::Date: return dateValue(static_cast<Date>(number_[id]));
    case FieldType::Amount: return amountValue(number_[id]);
    }
    return {};
}

std::size_t ColumnValueIndex::find(const FilterValue& value) const
{
    if (value.null) return size();
    std::vector<Id>::const_iterator it;
    if (type_ == FieldType::Text) {
        const std::string_view text = value.text;
        it = std::lower_bound(sorted_.begin(), sorted_.end(), text,
                              [&](Id id, std::string_view t) { return table_.textValue(holder_[id], field_) < t; });
        if (it == sorted_.end() || table_.textValue(holder_[*it], field_) != text) return size();
    } else {
        it = std::lower_bound(sorted_.begin(), sorted_.end(), value.number,
                              [&](Id id, double v) { return number_[id] < v; });
        if (it == sorted_.end() || number_[*it] != value.number) return size();
    }
    return static_cast<std::size_t>(it - sorted_.begin());
}

void ColumnValueIndex::rankRows(const std::vector<RowId>& rows, std::vector<std::uint64_t>& ranks) const
{
    std::vector<std::uint32_t> rankOfId(count_.size(), 0);
    for (std::size_t i = 0; i < sorted_.size(); ++i) rankOfId[sorted_[i]] = static_cast<std::uint32_t>(i + 1);
    ranks.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowId r = rows[i];
        const Id id = r < idOfRow_.size() ? idOfRow_[r] : kAbsent;
        ranks[i] = id == kBlank || id == kAbsent ? 0 : rankOfId[id];
    }
}

ColumnValues ColumnValueIndex::values() const
{
    ColumnValues out;
    out.type = type_;
    out.hasBlanks = blanks_ > 0;
    if (type_ == FieldType::Text) {
        out.texts.reserve(sorted_.size());
        for (Id id : sorted_) out.texts.push_back(table_.textValue(holder_[id], field_));
    } else {
        out.numbers.reserve(sorted_.size());
        for (Id id : sorted_) out.numbers.push_back(number_[id]);
    }
    return out;
}

} // namespace platform::grid
