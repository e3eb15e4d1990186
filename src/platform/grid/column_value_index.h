#pragma once
// The distinct values of one table field with how many rows hold each,
// kept up to date row by row as rows are stored, changed and deleted, so
// that a column's drop-down lists the values of a million rows at once even
// right after a change, instead of sorting them all again.
#include <cstdint>
#include <vector>

#include "platform/dataset/mem_table.h"
#include "platform/grid/filter_tree.h"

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
    std::size_t size() const { return sorted_.size(); }
    bool hasBlanks() const { return blanks_ > 0; }
    FilterValue at(std::size_t index) const;          // a value without a value past the end
    std::size_t find(const FilterValue& value) const;  // size() when absent

    // Each row's rank among the values (1 the lowest), 0 for a row without one.
    void rankRows(const std::vector<RowId>& rows, std::vector<std::uint64_t>& ranks) const;

    // All of them at once, texts pointing into the table (valid while it is unchanged).
    ColumnValues values() const;

private:
    using Id = std::uint32_t;
    static constexpr Id kBlank = 0xFFFFFFFFu;   // the row has no value
    static constexpr Id kAbsent = 0xFFFFFFFEu;  // no such row

    void reserveValues(std::size_t distinct);
    Id newId(RowId holder, double number);
    bool less(Id id, RowId row) const;  // the value of `id` before that of `row`
    bool same(Id id, RowId row) const;
    double numberOf(RowId row) const;  // a date's or amount's value

    const MemTable& table_;
    int field_;
    FieldType type_;
    std::vector<Id> idOfRow_;   // by RowId
    std::vector<std::uint32_t> count_;  // by Id: rows holding the value; 0: free
    std::vector<RowId> holder_;         // by Id: one of those rows (texts are read from it)
    std::vector<double> number_;        // by Id: the value of a date or amount
    std::vector<Id> sorted_;            // the ids of the values, ascending
    std::vector<Id> free_;
    std::size_t blanks_ = 0;
};

} // namespace platform::grid
