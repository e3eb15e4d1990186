#pragma once
// A column's filter drop-down, in the order it lists its entries:
// "(Tutti)", "(Personalizza...)", then "(Vuoti)" and "(NonVuoti)" only when
// some row has no value in the column (an empty text is a value), then the
// column's recent choices (up to 5), then every distinct value of the column
// over all rows of the table, in sorting order, each once, in its text form.
// Value texts are made when asked for, so that a list of a million values
// opens at once.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/grid/filter_state.h"

namespace platform::grid {

// The distinct values of a table field: ascending as the grid sorts (dates
// and amounts as numbers, texts by character code), and whether a row lacks
// one. Texts point into the table: valid while it is unchanged.
class ColumnValueIndex;

struct ColumnValues {
    FieldType type = FieldType::Text;
    std::vector<double> numbers;          // dates and amounts
    std::vector<std::string_view> texts;  // texts
    bool hasBlanks = false;

    std::size_t size() const { return type == FieldType::Text ? texts.size() : numbers.size(); }
    FilterValue at(std::size_t index) const;
    std::size_t find(const FilterValue& value) const;  // size() when absent
};
ColumnValues columnValues(const MemTable& table, int field);

class ColumnDropDown {
public:
    enum class Kind { All, Custom, Blanks, NonBlanks, Recent, Value };

    ColumnDropDown(FilterState& state, int column);

    int column() const { return column_; }
    std::size_t count() const;
    Kind kind(std::size_t index) const;
    std::string text(std::size_t index) const;
    // The entry that stands for the column's present condition; count() when none.
    std::size_t currentIndex() const;
    // The last recent entry, under which the list draws a line; count() when none.
    std::size_t lastRecentIndex() const;

    // Chooses an entry: "(Tutti)" removes the column's condition, a value sets
    // equality with it, "(Vuoti)"/"(NonVuoti)" set is blank/is not blank, a
    // recent entry sets that condition again. "(Personalizza...)" changes
    // nothing: the caller opens the custom filter dialog. Returns false for it.
    bool choose(std::size_t index);

private:
    FilterNode conditionAt(std::size_t index) const;

    FilterState& state_;
    int column_;
    FieldType type_ = FieldType::Text;
    std::shared_ptr<const ColumnValueIndex> values_;  // nullptr: no values to list
    std::vector<FilterNode> recent_;
    std::size_t fixed_ = 2;  // entries before the recent ones
};

} // namespace platform::grid
