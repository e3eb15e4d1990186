/*
 * Keeps a field's distinct values in ascending order and, for each row, the rank of its value
 * among them, so the drop-down reads them without sorting again. The constructor builds both from
 * every stored row: texts through textOrder, and dates and amounts by counting when their keys
 * span at most kCountedSpan values, by sorting otherwise. After that, rowAdded and rowRemoved keep
 * them in step one row at a time, inserting or erasing a value and shifting the ranks above it.
 * Texts are not copied: holder_ keeps one row per value, whose text is read from the table.
 */
#include "platform/grid/column_value_index.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/grid/filter_dropdown.h"
#include "platform/grid/value_sort.h"
#include "platform/memory/large_block.h"

namespace platform::grid {

ColumnValueIndex::ColumnValueIndex(const MemTable& table, int field)
    : table_(table), field_(field), type_(table.fieldDef(field).type)
{
    const std::size_t n = table.recordCount();
    RowId rows = 0;
    // Ranks are stored by row id, so the size is the highest id plus one, not the record count:
    // ids 0, 5 and 2 give 6.
    for (std::size_t p = 0; p < n; ++p) rows = std::max(rows, table.rowAt(p) + 1);
    // Room for the rows stored later, so that the first of them moves nothing.
    const std::size_t room = rows + rows / 8 + 16;

    LargeVector<RowId> held;  // the rows with a value
    held.reserve(n);
    for (std::size_t p = 0; p < n; ++p) {
        const RowId r = table.rowAt(p);
        // Blank rows are only counted here; they are marked once rankOfRow_ has been reset to its
        // size.
        if (table.isNull(r, field)) ++blanks_;
        else held.push_back(r);
    }
    // Called in each branch only after rankOfRow_.reset, so the marks land in the table just
    // sized; with no blanks it skips the second pass.
    const auto markBlanks = [&] {
        if (blanks_ == 0) return;
        for (std::size_t p = 0; p < n; ++p)
            if (const RowId r = table.rowAt(p); table.isNull(r, field)) rankOfRow_.set(r, RowRanks::kBlank);
    };

    if (type_ == FieldType::Text) {
        LargeVector<std::string_view> texts(held.size());
        for (std::size_t i = 0; i < held.size(); ++i) texts[i] = table.textValue(held[i], field);
        const TextOrder sorted = textOrder(texts);
        texts = {};
        // Entries whose repeats flag is 1 hold the same text as the one before, so they are left
        // out of the count of distinct values.
        const std::size_t distinct =
            sorted.order.size() - static_cast<std::size_t>(std::count(sorted.repeats.begin(), sorted.repeats.end(), 1));
        rankOfRow_.reset(rows, room, distinct);
        markBlanks();
        reserveValues(distinct);
        std::size_t rank = 0;
        for (std::size_t k = 0; k < sorted.order.size(); ++k) {
            // The rank rises by one on each entry that starts a new text, so the first is rank 0
            // and equal texts share a rank.
            rank += k > 0 && !sorted.repeats[k];
            takeValue(rank, held[sorted.order[k]]);
        }
        return;
    }

    // Returns false before touching any member when the numbers do not suit counting; the sort
    // below then builds everything.
    if (countValues(held, rows, room, markBlanks)) return;
    LargeVector<KeyedItem> items(held.size());
    for (std::size_t i = 0; i < held.size(); ++i)
        items[i] = {orderedKey(numberOf(held[i])), static_cast<std::uint32_t>(i)};
    sortByKey(items);
    std::size_t distinct = items.empty() ? 0 : 1;
    for (std::size_t k = 1; k < items.size(); ++k) distinct += items[k].key != items[k - 1].key;
    rankOfRow_.reset(rows, room, distinct);
    markBlanks();
    reserveValues(distinct);
    std::size_t rank = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0 && items[k].key != items[k - 1].key) ++rank;
        if (rank == number_.size()) number_.push_back(keyedValue(items[k].key));
        takeValue(rank, held[items[k].at]);
    }
}

void ColumnValueIndex::takeValue(std::size_t rank, RowId row)
{
    // The first row given a rank becomes that text's holder, which needs ranks to arrive from 0
    // upward with no gap, as both building loops give them.
    if (type_ == FieldType::Text && rank == holder_.size()) holder_.push_back(row);
    rankOfRow_.set(row, static_cast<std::uint32_t>(rank));
}

namespace {

// A date, or an amount in whole cents, as a whole number; false when the
// amount has a finer fraction (or none fits).
constexpr std::uint64_t kCountedSpan = std::uint64_t{1} << 16;

bool wholeKey(FieldType type, double value, std::int64_t& key)
{
    if (type == FieldType::Date) {
        // A date's value is truncated to a whole number and always accepted.
        key = static_cast<std::int64_t>(value);
        return true;
    }
    // NaN and magnitudes of 1e15 or more fail here. The round trip rejects finer fractions: 0.001
    // gives key 0, which reads back as 0, not 0.001.
    if (!(value > -1e15 && value < 1e15)) return false;
    key = std::llround(value * 100);
    return static_cast<double>(key) / 100 == value;
}

} // namespace

template <typename MarkBlanks>
bool ColumnValueIndex::countValues(const LargeVector<RowId>& held, std::size_t rows, std::size_t room,
                                   const MarkBlanks& markBlanks)
{
    // Dates, and amounts in cents over a short range, span few values:
    // counted by value in one pass rather than sorted, which lets a
    // drop-down of a million dates open at once.
    std::int64_t low = 0, high = 0;
    for (std::size_t i = 0; i < held.size(); ++i) {
        std::int64_t key;
        if (!wholeKey(type_, numberOf(held[i]), key)) return false;
        if (i == 0 || key < low) low = key;
        if (i == 0 || key > high) high = key;
    }
    // Dates 100 to 102 give a span of 3; no held rows give 0, and the table of counts stays empty.
    const std::uint64_t span = held.empty() ? 0 : static_cast<std::uint64_t>(high - low) + 1;
    // A table of counts beyond the processor's cache costs a miss a row:
    // many values (amounts) are sorted instead.
    if (span > kCountedSpan) return false;
    const auto keyOf = [&](RowId row) {
        std::int64_t key = 0;
        wholeKey(type_, numberOf(row), key);
        return static_cast<std::size_t>(key - low);
    };
    LargeVector<std::uint32_t> byKey(span, 0);  // rows holding each value, then its rank
    for (RowId r : held) ++byKey[keyOf(r)];
    std::size_t distinct = 0;
    for (std::uint32_t c : byKey) distinct += c > 0;
    rankOfRow_.reset(rows, room, distinct);
    markBlanks();
    reserveValues(distinct);
    // Keys are walked upward, so ranks follow ascending value; byKey[k] changes from a count to
    // the rank of key low + k.
    for (std::size_t k = 0; k < span; ++k) {
        if (byKey[k] == 0) continue;
        const auto rank = static_cast<std::uint32_t>(number_.size());
        const std::int64_t key = low + static_cast<std::int64_t>(k);
        // An amount's key is in cents: key 1234 stores 12.34.
        number_.push_back(type_ == FieldType::Date ? static_cast<double>(key) : static_cast<double>(key) / 100);
        byKey[k] = rank;
    }
    for (RowId r : held) rankOfRow_.set(r, byKey[keyOf(r)]);
    return true;
}

double ColumnValueIndex::numberOf(RowId row) const
{
    return type_ == FieldType::Date ? table_.dateValue(row, field_) : table_.amountValue(row, field_);
}

void ColumnValueIndex::reserveValues(std::size_t distinct)
{
    // A little room for values stored later.
    const std::size_t room = distinct + distinct / 8 + 16;
    if (type_ == FieldType::Text) holder_.reserve(room);
    else number_.reserve(room);
}

bool ColumnValueIndex::less(std::size_t rank, RowId row) const
{
    if (type_ == FieldType::Text) return table_.textValue(holder_[rank], field_) < table_.textValue(row, field_);
    return number_[rank] < numberOf(row);
}

bool ColumnValueIndex::same(std::size_t rank, RowId row) const
{
    if (type_ == FieldType::Text) return table_.textValue(holder_[rank], field_) == table_.textValue(row, field_);
    return number_[rank] == numberOf(row);
}

void ColumnValueIndex::rowAdded(RowId row)
{
    rankOfRow_.grow(static_cast<std::size_t>(row) + 1);
    // A row stored again without rowRemoved first drops its old value, so it is not counted twice.
    if (rankOfRow_.get(row) != RowRanks::kAbsent) rowRemoved(row);
    if (table_.isNull(row, field_)) {
        rankOfRow_.set(row, RowRanks::kBlank);
        ++blanks_;
        return;
    }
    // Finds the first rank whose value is not less than the row's.
    std::size_t lo = 0, hi = size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (less(mid, row)) lo = mid + 1;
        else hi = mid;
    }
    if (lo < size() && same(lo, row)) {
        rankOfRow_.set(row, static_cast<std::uint32_t>(lo));
        return;
    }
    // A new value: the values after it move up a rank.
    const auto at = static_cast<std::ptrdiff_t>(lo);
    if (type_ == FieldType::Text) holder_.insert(holder_.begin() + at, row);
    else number_.insert(number_.begin() + at, numberOf(row));
    rankOfRow_.fit(size());
    // Ranks from lo up move first, then the new row is set, so its own rank is not moved with
    // them.
    rankOfRow_.shift(static_cast<std::uint32_t>(lo), +1);
    rankOfRow_.set(row, static_cast<std::uint32_t>(lo));
}

void ColumnValueIndex::rowRemoved(RowId row)
{
    if (row >= rankOfRow_.size()) return;
    const std::uint32_t rank = rankOfRow_.get(row);
    if (rank == RowRanks::kAbsent) return;
    rankOfRow_.set(row, RowRanks::kAbsent);
    if (rank == RowRanks::kBlank) {
        --blanks_;
        return;
    }
    // Rows are not counted by value (four bytes a value for a million
    // values): another row holding it is looked for, in one pass over the
    // ranks, a fraction of a millisecond.
    const std::size_t other = rankOfRow_.findOther(rank, row);
    // No other row holds the value: it is erased and every higher rank drops by one.
    if (other == rankOfRow_.size()) {
        // The row's value may be unreadable now: the value goes by its rank.
        const auto at = static_cast<std::ptrdiff_t>(rank);
        if (type_ == FieldType::Text) holder_.erase(holder_.begin() + at);
        else number_.erase(number_.begin() + at);
        rankOfRow_.shift(rank + 1, -1);
        return;
    }
    // The text stays readable through a row that still holds it.
    if (type_ == FieldType::Text && holder_[rank] == row) holder_[rank] = static_cast<RowId>(other);
}

FilterValue ColumnValueIndex::at(std::size_t index) const
{
    if (index >= size()) return {};
    switch (type_) {
    case FieldType::Text: return textValue(table_.textValue(holder_[index], field_));
    case FieldType::Date: return dateValue(static_cast<Date>(number_[index]));
    case FieldType::Amount: return amountValue(number_[index]);
    }
    return {};
}

std::size_t ColumnValueIndex::find(const FilterValue& value) const
{
    if (value.null) return size();
    if (type_ == FieldType::Text) {
        const std::string_view text = value.text;
        const auto it = std::lower_bound(holder_.begin(), holder_.end(), text,
                                         [&](RowId r, std::string_view t) { return table_.textValue(r, field_) < t; });
        if (it == holder_.end() || table_.textValue(*it, field_) != text) return size();
        return static_cast<std::size_t>(it - holder_.begin());
    }
    const auto it = std::lower_bound(number_.begin(), number_.end(), value.number);
    if (it == number_.end() || *it != value.number) return size();
    return static_cast<std::size_t>(it - number_.begin());
}

void ColumnValueIndex::rankRows(const std::vector<RowId>& rows, std::vector<std::uint64_t>& ranks) const
{
    ranks.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowId r = rows[i];
        const std::uint32_t rank = r < rankOfRow_.size() ? rankOfRow_.get(r) : RowRanks::kAbsent;
        // Rows past the table, absent ones and any other rank at or above kAbsent read 0; rank 0
        // reads 1.
        ranks[i] = rank >= RowRanks::kAbsent ? 0 : std::uint64_t{rank} + 1;
    }
}

ColumnValues ColumnValueIndex::values() const
{
    ColumnValues out;
    out.type = type_;
    out.hasBlanks = blanks_ > 0;
    if (type_ == FieldType::Text) {
        out.texts.reserve(holder_.size());
        for (RowId r : holder_) out.texts.push_back(table_.textValue(r, field_));
    } else {
        out.numbers = number_;
    }
    return out;
}

} // namespace platform::grid
