#include "platform/grid/rank_sort.h"

#include <algorithm>
#include <cstring>

#include "platform/grid/column_value_index.h"
#include "platform/memory/large_block.h"

namespace platform::grid {

std::vector<std::uint64_t> rankColumn(const MemTable& t, const std::vector<RowId>& rows, int field, FieldType type,
                                      bool descending, const ColumnValueIndex* textIndex)
{
    const std::size_t n = rows.size();
    std::vector<std::uint64_t> ranks(n, 0);
    if (field >= 0) {
        switch (type) {
        case FieldType::Date:
            for (std::size_t i = 0; i < n; ++i)
                if (!t.isNull(rows[i], field))
                    ranks[i] = static_cast<std::uint64_t>(std::int64_t{t.dateValue(rows[i], field)} + (std::int64_t{1} << 32));
            break;
        case FieldType::Amount:
            for (std::size_t i = 0; i < n; ++i) {
                if (t.isNull(rows[i], field)) continue;
                double v = t.amountValue(rows[i], field);
                if (v == 0) v = 0;  // -0 equals 0
                std::uint64_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
                ranks[i] = bits == 0 ? 1 : bits;  // 0 stays "no value"
            }
            break;
        case FieldType::Text:
            // The rows' ranks among the field's distinct texts, from the index kept for it.
            if (textIndex) textIndex->rankRows(rows, ranks);
            break;
        }
    }
    if (descending)
        for (std::uint64_t& r : ranks) r = ~r;
    return ranks;
}

namespace {

// One key of few distinct ranks (a text's rank among the column's values,
// a date): counted by rank and laid out in one pass, in the present order
// within a rank, rather than compared. False when the ranks are too sparse.
bool countByRank(std::vector<RowId>& rows, std::vector<std::vector<std::uint64_t>>& ranks, std::size_t keep)
{
    const std::vector<std::uint64_t>& key = ranks[0];
    const std::size_t n = rows.size();
    if (n == 0) return true;
    const auto [lowest, highest] = std::minmax_element(key.begin(), key.end());
    const std::uint64_t low = *lowest;
    if (*highest - low >= 4 * n + 65536) return false;
    const std::size_t span = static_cast<std::size_t>(*highest - low) + 1;
    LargeVector<std::uint32_t> next(span + 1, 0);  // where the next entry of each rank goes
    for (std::uint64_t k : key) ++next[static_cast<std::size_t>(k - low) + 1];
    for (std::size_t r = 1; r <= span; ++r) next[r] += next[r - 1];
    LargeVector<std::uint32_t> from(n);  // the present place of each new place's entry
    for (std::size_t i = 0; i < n; ++i) from[next[static_cast<std::size_t>(key[i] - low)]++] = static_cast<std::uint32_t>(i);
    std::vector<RowId> sorted(n);
    for (std::size_t i = 0; i < n; ++i) sorted[i] = rows[from[i]];
    rows.swap(sorted);
    ranks.resize(keep);
    for (auto& column : ranks) {
        std::vector<std::uint64_t> inOrder(n);
        for (std::size_t i = 0; i < n; ++i) inOrder[i] = column[from[i]];
        column.swap(inOrder);
    }
    return true;
}

} // namespace

void sortByRanks(std::vector<RowId>& rows, std::vector<std::vector<std::uint64_t>>& ranks, std::size_t keep)
{
    if (ranks.size() == 1 && countByRank(rows, ranks, keep)) return;
    // The first two keys travel with the entries; ties on them go to the
    // others, then to the present order (the entry's index).
    struct Entry {
        std::uint64_t k0, k1;
        std::uint32_t index;
    };
    std::vector<Entry> entries(rows.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = {ranks[0][i], ranks.size() > 1 ? ranks[1][i] : 0, static_cast<std::uint32_t>(i)};
    std::sort(entries.begin(), entries.end(), [&ranks](const Entry& a, const Entry& b) {
        if (a.k0 != b.k0) return a.k0 < b.k0;
        if (a.k1 != b.k1) return a.k1 < b.k1;
        for (std::size_t k = 2; k < ranks.size(); ++k)
            if (ranks[k][a.index] != ranks[k][b.index]) return ranks[k][a.index] < ranks[k][b.index];
        return a.index < b.index;
    });
    std::vector<RowId> sorted(rows.size());
    for (std::size_t i = 0; i < entries.size(); ++i) sorted[i] = rows[entries[i].index];
    rows.swap(sorted);
    ranks.resize(keep);
    for (auto& column : ranks) {
        std::vector<std::uint64_t> inOrder(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) inOrder[i] = column[entries[i].index];
        column.swap(inOrder);
    }
}

} // namespace platform::grid
