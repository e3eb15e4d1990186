#pragma once
// A filter tree turned into the predicate the grid view applies to each row.
//
// Rules, for every cell kind:
// - texts compare by character code, case-sensitively; dates as dates;
//   amounts as numbers;
// - a missing value is not a value: "is blank" keeps exactly the rows
//   without one (an empty text is a value); "equals"/"in" with a missing
//   value keep those rows too;
// - the other positive operators (less, greater, between, like, the date
//   operators) never keep a row without a value, and each negated operator
//   (does not equal, not like, not between, not in) keeps exactly the rows
//   its positive form drops;
// - like: "_" stands for one character, "%" for any run of characters;
// - between takes its two bounds in either order, both included;
// - the date operators are relative to the day the filter is applied;
//   weeks run from Monday to Sunday.
#include <memory>

#include "platform/grid/filter_tree.h"
#include "platform/grid/grid_view.h"

namespace platform::grid {

// True when `text` matches the like pattern (case-sensitive).
bool likeMatches(std::string_view text, std::string_view pattern);

// The predicate for `root` over `table`; an empty function when the tree has
// no condition (every row shows). `columns` maps a condition's column index
// to its field; `today` fixes the date operators.
GridView::Filter makeRowFilter(const FilterNode& root, const MemTable& table, const FilterColumns& columns,
                               Date today = platform::today());

} // namespace platform::grid
