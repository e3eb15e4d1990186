#pragma once
// How the header columns share the width of the view.
#include <cstddef>
#include <vector>

namespace platform::grid {

// Splits `total` pixels over columns in proportion to their weights, each
// at least `minimum` wide while the total allows it, rounded at the running
// edge so that the widths add up to the total exactly.
std::vector<int> distributeWidths(const std::vector<double>& weights, int total, int minimum);

// Gives the column at `index` of `widths` the width `width`, kept between
// `minimum` and what leaves the others their minimum; the columns behind
// it (before it, for the last) take up the difference in proportion to
// their widths. False, and nothing changed, when there is no room to give.
bool resizeWithin(std::vector<int>& widths, std::size_t index, int width, int minimum);

} // namespace platform::grid
