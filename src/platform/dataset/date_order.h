#pragma once
// The table order by its sort field, a date: where a posted row goes, and
// the order sorted after a bulk load.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dataset/column_store.h"

namespace platform {

// Where a row with date key `key` goes: before the first row whose date is
// not earlier, else at the end (always at the end without a sort field).
std::size_t insertPosition(const RowOrder& order, const ColumnStore& store, int sortField,
                           std::int64_t key);

// Sorts `order` by the date in `sortField`, equal dates by RecId. Returns
// false when it was in order already (a register written by this program is).
bool sortByDate(RowOrder& order, const ColumnStore& store, int sortField);

} // namespace platform
