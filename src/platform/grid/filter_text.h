#pragma once
// The filter in words, as the filter box shows it. Each condition stands in
// brackets as column caption, operator text and value text separated by
// blanks; a group's items are joined by its word ("AND", "OR") with a blank
// on each side; a sub-group stands in brackets; a negated group is "not", a
// blank and its content in brackets. A like condition names its pattern's
// shape ("comincia con" x for x%, "finisce con" x for %x, "contiene" x for
// %x%). Every word comes from the grid's text source.
#include <string>

#include "platform/grid/filter_tree.h"

namespace platform::grid {

std::string filterText(const FilterNode& root, const FilterColumns& columns,
                       const RegionalSettings& rs = currentRegional());

// One condition without its brackets: "D.Scad. e' oggi".
std::string conditionText(const FilterNode& condition, const FilterColumns& columns,
                          const RegionalSettings& rs = currentRegional());

} // namespace platform::grid
