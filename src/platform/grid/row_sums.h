#pragma once
// The summed values of every shown row by RowId, so that a row changed or
// deleted in the table leaves the sums it was counted in; and the sums of
// the groups, added up from them.
#include <cstdint>
#include <vector>

#include "platform/dataset/mem_table.h"

namespace platform::grid {

struct GroupNode;

class RowSums {
public:
    // Takes every row up to the last of `shown` again, unless every row up
    // to it was taken at the table's present data version of the same
    // `fields` (table fields, -1 for none; at most GridView::kMaxSums).
    void update(const MemTable* table, std::vector<int> fields, const std::vector<RowId>& shown);
    // Takes one row's values (and those of the rows below it not yet taken).
    void take(const MemTable& table, RowId row);
    // Counts `row` in the sums of `node` (sign +1), or no longer (-1).
    void add(GroupNode& node, RowId row, int sign) const;
    // The sums of `node` and every group below it, from the rows of `order` in their ranges.
    void sumGroups(GroupNode& node, const std::vector<RowId>& order) const;

private:
    std::vector<double> values_;        // stride: one per field
    std::vector<std::uint8_t> nulls_;   // bit s: field s without a value
    std::uint64_t version_ = 0;         // the table's data version they were all taken at
    std::vector<int> fields_;           // and of which fields
};

} // namespace platform::grid
