/*
 * Splits a view's width over header columns and resizes one column against its neighbours;
 * resizeWithin hands the spare width to distributeWidths, weighted by the neighbours' present
 * widths.
 */
#include "platform/grid/column_widths.h"

#include <algorithm>
#include <cmath>

namespace platform::grid {

std::vector<int> distributeWidths(const std::vector<double>& weights, int total, int minimum)
{
    const std::size_t n = weights.size();
    std::vector<int> widths(n, 0);
    if (n == 0) return widths;
    std::vector<bool> pinned(n, false);
    // When not every column can have the minimum, it drops to 0 rather than overflow the total.
    if (total < minimum * static_cast<int>(n)) minimum = 0;
    for (;;) {
        double free = 0;
        int room = total;
        for (std::size_t i = 0; i < n; ++i) {
            if (pinned[i]) room -= minimum;
            else free += weights[i] > 0 ? weights[i] : 1;
        }
        bool again = false;
        double run = 0;
        int edge = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (pinned[i]) {
                widths[i] = minimum;
                continue;
            }
            run += weights[i] > 0 ? weights[i] : 1;
            // Rounding the running sum, not each share, keeps the sum exact: weights 1, 1, 1 over
            // 10 give edges 3, 7, 10 and widths 3, 4, 3.
            int next = free > 0 ? static_cast<int>(std::lround(run * room / free)) : room;
            widths[i] = next - edge;
            edge = next;
            // A column under the minimum is pinned to it and the rest are shared again; each
            // repeat pins one more column, so the loop ends.
            if (widths[i] < minimum) {
                pinned[i] = true;
                again = true;
            }
        }
        if (!again) return widths;
    }
}

bool resizeWithin(std::vector<int>& widths, std::size_t index, int width, int minimum)
{
    std::vector<std::size_t> others;
    if (index + 1 < widths.size()) {
        for (std::size_t i = index + 1; i < widths.size(); ++i) others.push_back(i);
    } else {
        for (std::size_t i = 0; i < index; ++i) others.push_back(i);
    }
    int room = 0;
    std::vector<double> weights;
    for (std::size_t i : others) {
        room += widths[i];
        weights.push_back(widths[i]);
    }
    room += widths[index];
    const int maxWidth = room - minimum * static_cast<int>(others.size());
    width = std::max(minimum, std::min(width, maxWidth));
    // Width exceeds maxWidth only when maxWidth is below minimum: no room to give.
    if (width > maxWidth) return false;
    const std::vector<int> shares = distributeWidths(weights, room - width, minimum);
    for (std::size_t i = 0; i < others.size(); ++i) widths[others[i]] = shares[i];
    widths[index] = width;
    return true;
}

} // namespace platform::grid
