#pragma once
// Sorting the shown rows of a grid view: each sort key is taken out of the
// table once as one unsigned number per row whose order is the key's order
// (no value lowest), so that sorting and grouping a million rows compare
// plain integers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dataset/mem_table.h"

namespace platform::grid {

class ColumnValueIndex;

// The ranks of `rows` by `field` (none when < 0: all alike). A text takes
// its rank among the field's distinct texts from `textIndex`.
std::vector<std::uint64_t> rankColumn(const MemTable& t, const std::vector<RowId>& rows, int field, FieldType type,
                                      bool descending, const ColumnValueIndex* textIndex);

// Sorts `rows` by `ranks` (one column per key, in the rows' present order),
// ties in their present order. Keeps the first `keep` columns of `ranks`,
// put into the new order.
void sortByRanks(std::vector<RowId>& rows, std::vector<std::vector<std::uint64_t>>& ranks, std::size_t keep);

} // namespace platform::grid
