#include "platform/grid/column_value_index.h"

#include <algorithm>
#include <string_view>
#include <thread>

#include "platform/grid/filter_dropdown.h"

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

ColumnValueIndex::ColumnValueIndex(const MemTable& table, int field)
    : table_(table), field_(field), type_(table.fieldDef(field).type)
{
    const std::size_t n = table.recordCount();
    RowId rows = 0;
    for (std::size_t p = 0; p < n; ++p) rows = std::max(rows, table.rowAt(p) + 1);
    // Room for the rows stored later, so that the first of them moves nothing.
    idOfRow_.reserve(rows + rows / 8 + 16);
    idOfRow_.assign(rows, kAbsent);

    if (type_ == FieldType::Text) {
        // Sorted as plain numbers: the first sixteen bytes packed into two,
        // and a hash of the rest, so that a million texts sort without
        // reading them again and equal texts end up side by side. Texts that
        // share their first sixteen bytes and differ later are then put in
        // order among themselves, by their bytes.
        struct Entry {
            std::uint64_t head, next, rest;
            std::string_view text;
            RowId row;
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
                idOfRow_[r] = kBlank;
                ++blanks_;
                continue;
            }
            const std::string_view t = table.textValue(r, field);
            entries.push_back({pack(t, 0), pack(t, 8), hashRest(t), t, r});
        }
        sortOnTwoCores(entries, [](const Entry& a, const Entry& b) {
            if (a.head != b.head) return a.head < b.head;
            if (a.next != b.next) return a.next < b.next;
            return a.rest < b.rest;
        });
        std::vector<std::string_view> run;
        std::vector<Id> runIds;
        for (std::size_t i = 0; i < entries.size();) {
            // One run of texts with the same first sixteen bytes; equal texts
            // sit side by side within it unless two hashes of the rest meet.
            std::size_t end = i + 1;
            bool several = false;
            while (end < entries.size() && entries[end].head == entries[i].head && entries[end].next == entries[i].next) {
                several = several || entries[end].rest != entries[end - 1].rest || entries[end].text != entries[end - 1].text;
                ++end;
            }
            if (!several) {
                const Id id = newId(entries[i].row, 0);
                count_[id] = static_cast<std::uint32_t>(end - i);
                sorted_.push_back(id);
                for (std::size_t k = i; k < end; ++k) idOfRow_[entries[k].row] = id;
                i = end;
                continue;
            }
            run.clear();
            for (std::size_t k = i; k < end; ++k)
                if (k == i || entries[k].rest != entries[k - 1].rest || entries[k].text != entries[k - 1].text)
                    run.push_back(entries[k].text);
            std::sort(run.begin(), run.end());
            run.erase(std::unique(run.begin(), run.end()), run.end());
            runIds.assign(run.size(), kAbsent);
            for (std::size_t k = i; k < end; ++k) {
                const std::size_t at =
                    static_cast<std::size_t>(std::lower_bound(run.begin(), run.end(), entries[k].text) - run.begin());
                if (runIds[at] == kAbsent) runIds[at] = newId(entries[k].row, 0);
                else ++count_[runIds[at]];
                idOfRow_[entries[k].row] = runIds[at];
            }
            sorted_.insert(sorted_.end(), runIds.begin(), runIds.end());
            i = end;
        }
        return;
    }

    struct Entry {
        double value;
        RowId row;
    };
    std::vector<Entry> entries;
    entries.reserve(n);
    for (std::size_t p = 0; p < n; ++p) {
        const RowId r = table.rowAt(p);
        if (table.isNull(r, field)) {
            idOfRow_[r] = kBlank;
            ++blanks_;
        } else {
            entries.push_back({type_ == FieldType::Date ? table.dateValue(r, field) : table.amountValue(r, field), r});
        }
    }
    sortOnTwoCores(entries, [](const Entry& a, const Entry& b) { return a.value < b.value; });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && entries[i].value == entries[i - 1].value) {
            const Id id = idOfRow_[entries[i - 1].row];
            ++count_[id];
            idOfRow_[entries[i].row] = id;
        } else {
            const Id id = newId(entries[i].row, entries[i].value);
            sorted_.push_back(id);
            idOfRow_[entries[i].row] = id;
        }
    }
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
    const double v = type_ == FieldType::Date ? table_.dateValue(row, field_) : table_.amountValue(row, field_);
    return number_[id] < v;
}

bool ColumnValueIndex::same(Id id, RowId row) const
{
    if (type_ == FieldType::Text) return table_.textValue(holder_[id], field_) == table_.textValue(row, field_);
    const double v = type_ == FieldType::Date ? table_.dateValue(row, field_) : table_.amountValue(row, field_);
    return number_[id] == v;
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
    const double number =
        type_ == FieldType::Text ? 0 : type_ == FieldType::Date ? table_.dateValue(row, field_) : table_.amountValue(row, field_);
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
