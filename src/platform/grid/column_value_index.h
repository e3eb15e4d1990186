#pragma once
// The distinct values of one table field and the rank of each row among them,
// kept up to date row by row as rows are stored, changed and deleted, so
// that a column's drop-down lists the values of a million rows at once even
// right after a change, instead of sorting them all again.
#include <cstdint>
#include <vector>

#include "platform/dataset/mem_table.h"
#include "platform/grid/filter_tree.h"
#include "platform/grid/row_ranks.h"
#include "platform/memory/large_block.h"

namespace platform::grid {

struct ColumnValues;

class ColumnValueIndex {
public:
    // Sorts the values of every stored row (radix sorts, on two cores when there are many).
    ColumnValueIndex(const MemTable& table, int field);

    int field() const { return field_; }

    // A row was stored, or changed and stored again (after rowRemoved).
    void rowAdded(RowId row);
    // A row is gone or about to be changed: what it held no longer counts.
    // Needs nothing of the row's data, which may be gone already.
    void rowRemoved(RowId row);

    // The values in ascending order, read where they are.
    std::size_t size() const { return type_ == FieldType::Text ? holder_.size() : number_.size(); }
    bool hasBlanks() const { return blanks_ > 0; }
    FilterValue at(std::size_t index) const;          // a value without a value past the end
    std::size_t find(const FilterValue& value) const;  // size() when absent

    // Each row's rank among the values (1 the lowest), 0 for a row without one.
    void rankRows(const std::vector<RowId>& rows, std::vector<std::uint64_t>& ranks) const;

    // All of them at once, texts pointing into the table (valid while it is unchanged).
    ColumnValues values() const;

private:
    void reserveValues(std::size_t distinct);
    // Takes the numbers of `held` by counting them by value; false when they are too sparse for it.
    template <typename MarkBlanks>
    bool countValues(const LargeVector<RowId>& held, std::size_t rows, std::size_t room, const MarkBlanks& markBlanks);
    // A value of one more row at `rank`.
    void takeValue(std::size_t rank, RowId row);
    bool less(std::size_t rank, RowId row) const;  // the value at `rank` before that of `row`
    bool same(std::size_t rank, RowId row) const;
    double numberOf(RowId row) const;  // a date's or amount's value

    const MemTable& table_;
    int field_;
    FieldType type_;
    RowRanks rankOfRow_;
    // By value, ascending: a row holding it (texts are read from it), the number of a date or amount.
    std::vector<RowId> holder_;
    std::vector<double> number_;
    std::size_t blanks_ = 0;
};

} // namespace platform::grid
