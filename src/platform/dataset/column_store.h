#pragma once
// The stored rows of a table, in columns indexed by RowId: a row keeps its
// slot for its whole life; only a bulk load into an empty table lays its
// rows out afresh, in table order. Texts sit in one arena per text column,
// named by offset and length, so a register of a million rows costs a few
// flat arrays instead of millions of strings.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/dataset/mem_table.h"
#include "platform/memory/large_block.h"

namespace platform {

// Sort key of a date cell: no value sorts before every date.
inline constexpr std::int64_t kNullDateKey = std::numeric_limits<std::int64_t>::min();

// The values of one row outside the columns, by field (the pending row).
struct RowValues {
    std::uint64_t nulls = 0;  // bit i: field i without a value
    std::vector<Date> dates;
    std::vector<double> amounts;
    std::vector<std::string> texts;
};

// The table order, and any list of a row for each row.
using RowOrder = LargeVector<RowId>;

struct ColumnStore {
    struct TextColumn {
        LargeVector<std::uint32_t> offset;
        LargeVector<std::uint16_t> length;
        LargeString arena;
    };

    // A null bit per field in one word: "Too many fields" beyond 64.
    explicit ColumnStore(std::vector<FieldDef> fieldDefs);

    std::vector<FieldDef> fields;
    std::vector<int> column;  // field -> index into its type's columns
    LargeVector<std::int32_t> recIds;  // 0: deleted
    LargeVector<std::uint64_t> nulls;
    std::vector<LargeVector<Date>> dateCols;
    std::vector<LargeVector<double>> amountCols;
    std::vector<TextColumn> textCols;
    std::int32_t maxRecId = 0;

    // The sort key of the date in `field` (< 0: no sort field, every key alike).
    std::int64_t dateKey(RowId row, int field) const
    {
        if (field < 0 || (nulls[row] & (1ull << field))) return kNullDateKey;
        return dateCols[static_cast<std::size_t>(column[static_cast<std::size_t>(field)])][row];
    }

    // Drops every row and gives their memory back.
    void clear();
    // A new row without values.
    RowId appendRow(std::int32_t recId);
    void loadRow(RowId row, RowValues& values) const;
    void storeRow(RowId row, const RowValues& values);
    // Room for `rows` rows in every column, on huge pages as far as
    // `expected` rows fill them.
    void reserve(std::size_t rows, std::size_t expected);
    // Lays the rows out in `order` (RowId i becomes order[i]) with room for
    // `room` rows. Texts stay where they are in their arenas; only their
    // offsets move.
    void layOut(const RowOrder& order, std::size_t room);
};

} // namespace platform
