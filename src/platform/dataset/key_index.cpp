/*
 * Answers key lookups for MemTable from a copy of the table order, re-sorted by the key field's
 * text. The copy is rebuilt inside find whenever the owner has cleared the valid flag. Each lookup
 * is then two binary searches over that sorted copy.
 */
#include "platform/dataset/key_index.h"

#include <algorithm>
#include <cstdint>

namespace platform {

std::vector<RowId> KeyIndex::find(const MemTable& table, const LargeVector<RowId>& order, int field,
                                  std::string_view key)
{
    if (!valid_) {
        // Sorting on the first 16 bytes packed into integers keeps the
        // comparisons cheap.
        struct Entry {
            std::uint64_t high, low;
            std::uint32_t position;
        };
        // Packs 8 bytes starting at `from`, first byte most significant, with bytes past the end
        // taken as zero; "abc" from 0 gives 0x6162630000000000 and from 8 gives 0.
        auto pack = [](std::string_view t, std::size_t from) {
            std::uint64_t v = 0;
            for (std::size_t i = from; i < from + 8; ++i)
                v = (v << 8) | (i < t.size() ? static_cast<unsigned char>(t[i]) : 0u);
            return v;
        };
        LargeVector<Entry> entries;
        entries.reserve(order.size());
        for (std::size_t pos = 0; pos < order.size(); ++pos) {
            const std::string_view t = table.textValue(order[pos], field);
            entries.push_back({pack(t, 0), pack(t, 8), static_cast<std::uint32_t>(pos)});
        }
        std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
            if (a.high != b.high) return a.high < b.high;
            if (a.low != b.low) return a.low < b.low;
            const std::string_view ta = table.textValue(order[a.position], field);
            const std::string_view tb = table.textValue(order[b.position], field);
            // Zero padding makes "ab" and "ab\0" pack alike, so full texts decide whenever lengths
            // differ or either exceeds the 16 packed bytes. Equal texts fall to position, which
            // keeps them in table order.
            if (ta.size() > 16 || tb.size() > 16 || ta.size() != tb.size()) {
                const int c = ta.compare(tb);
                if (c != 0) return c < 0;
            }
            return a.position < b.position;
        });
        rows_.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) rows_[i] = order[entries[i].position];
        valid_ = true;
    }
    // The first row whose text is not below `key`, then the end of the run equal to it; both rely
    // on the sort above grouping equal texts together.
    auto first = std::partition_point(rows_.begin(), rows_.end(),
                                      [&](RowId r) { return table.textValue(r, field) < key; });
    auto last = std::partition_point(first, rows_.end(),
                                     [&](RowId r) { return table.textValue(r, field) == key; });
    return std::vector<RowId>(first, last);
}

} // namespace platform
