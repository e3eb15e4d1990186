/*
 * Orders rows by their date key. insertPosition binary-searches an order that is already sorted.
 * sortByDate first scans the order, which both checks whether it is sorted and collects the date
 * range; if it is not sorted, it picks either a counting sort or a general sort of key tuples.
 */
#include "platform/dataset/date_order.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace platform {

std::size_t insertPosition(const RowOrder& order, const ColumnStore& store, int sortField,
                           std::int64_t key)
{
    // With no sort field every key is alike, so a new row is appended.
    if (sortField < 0) return order.size();
    // partition_point relies on `order` already being sorted by date key.
    auto it = std::partition_point(order.begin(), order.end(),
                                   [&](RowId r) { return store.dateKey(r, sortField) < key; });
    return static_cast<std::size_t>(it - order.begin());
}

bool sortByDate(RowOrder& order, const ColumnStore& store, int sortField)
{
    const auto& recIds = store.recIds;
    const std::size_t n = order.size();
    bool sorted = true;
    // byRecId stays true only if RecIds never decrease along the order.
    bool byRecId = true;  // the order follows RecId, as after filling an empty table
    // The date range covers dated rows only. If every row is null, low stays above high and the
    // counting sort is skipped.
    std::int64_t low = std::numeric_limits<std::int64_t>::max(), high = kNullDateKey;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t k = store.dateKey(order[i], sortField);
        if (i > 0) {
            const std::int64_t prev = store.dateKey(order[i - 1], sortField);
            if (k < prev || (k == prev && recIds[order[i]] < recIds[order[i - 1]])) sorted = false;
            if (recIds[order[i]] < recIds[order[i - 1]]) byRecId = false;
        }
        if (k != kNullDateKey) {
            low = std::min(low, k);
            high = std::max(high, k);
        }
    }
    if (sorted) return false;
    // A counting sort keeps the input order among equal dates, and that order is the RecId
    // tie-break only when the input ran by RecId. The date span must also be small. Example: 1000
    // rows spanning 3650 days gives 3650 < 8096, so the counting sort is used.
    if (byRecId && high >= low && static_cast<std::uint64_t>(high - low) < 4 * n + 4096) {
        // Counting sort on the date: linear and stable. Bucket 0 holds
        // the rows without a date.
        std::vector<std::uint32_t> start(static_cast<std::size_t>(high - low) + 3, 0);
        auto bucket = [&](RowId r) {
            const std::int64_t k = store.dateKey(r, sortField);
            return k == kNullDateKey ? std::size_t(0) : static_cast<std::size_t>(k - low) + 1;
        };
        for (RowId r : order) ++start[bucket(r) + 1];
        for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
        RowOrder result;
        result.reserve(order.capacity());
        expectFilledTo(result, n);
        result.resize(n);
        for (RowId r : order) result[start[bucket(r)]++] = r;
        order.swap(result);
    } else {
        // Otherwise the rows are sorted as (date key, RecId, RowId) triples, so equal dates fall
        // back to RecId.
        LargeVector<std::tuple<std::int64_t, std::int32_t, RowId>> keys;
        keys.reserve(n);
        for (RowId r : order) keys.emplace_back(store.dateKey(r, sortField), recIds[r], r);
        std::sort(keys.begin(), keys.end());
        for (std::size_t i = 0; i < n; ++i) order[i] = std::get<2>(keys[i]);
    }
    return true;
}

} // namespace platform
