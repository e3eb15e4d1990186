#pragma once
// The sums of a grid view's groups, read from the table's own columns. A
// row changed or deleted in the table no longer holds the values it was
// counted with, so the values of the table's current row (the only row a
// post or a delete changes) are kept aside as they were counted; a change
// to any other row has the sums added up again.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/dataset/mem_table.h"

namespace platform::grid {

struct GroupNode;

class RowSums {
public:
    static constexpr int kMaxFields = 4;

    // The summed table fields (-1 for none; at most kMaxFields).
    void setFields(std::vector<int> fields);
    // Notes the values `row` holds now (kNoRow: none), as counted in the sums.
    void remember(const MemTable* table, RowId row);
    // Whether `row`'s counted values are known although the table may hold others.
    bool remembers(RowId row) const { return row != kNoRow && row == row_; }
    // Counts `row` in the sums of `node` (sign +1, its values in the table),
    // or no longer (-1, the values remembered for it).
    void add(const MemTable& table, GroupNode& node, RowId row, int sign) const;
    // The sums of `node` and every group below it, from the rows of `order` in their ranges.
    void sumGroups(const MemTable* table, GroupNode& node, const std::vector<RowId>& order) const;

private:
    std::vector<int> fields_;
    RowId row_ = kNoRow;  // the row remembered
    std::array<double, kMaxFields> values_{};
    std::uint8_t nulls_ = 0;  // bit s: field s without a value
};

} // namespace platform::grid
