#pragma once
// The groups of a grid view as a tree over its display order: the root
// holds all shown rows, each group a range of them. Built from the group
// keys once, then widened, narrowed and pruned row by row.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/grid/grid_view.h"

namespace platform::grid {

// A group of rows, or the root that holds all shown rows. Its rows are the
// range [begin, end) of the display order; a group of the last level holds
// the rows directly, other groups hold sub-groups.
struct GroupNode {
    GroupNode* parent = nullptr;
    int level = -1;  // -1: the root
    std::size_t begin = 0;
    std::size_t end = 0;
    bool expanded = true;
    std::array<long double, GridView::kMaxSums> sum{};
    std::array<std::size_t, GridView::kMaxSums> count{};
    std::vector<std::unique_ptr<GroupNode>> children;
    std::vector<std::size_t> prefix;  // lines of the content before each child
    std::size_t contentLines = 0;

    // Group row and footer, and the content when expanded.
    std::size_t lines() const { return level < 0 ? contentLines : 2 + (expanded ? contentLines : 0); }

    // The child whose range holds `index` (children are never empty).
    std::size_t childAt(std::size_t index) const
    {
        auto it = std::upper_bound(children.begin(), children.end(), index,
                                   [](std::size_t i, const std::unique_ptr<GroupNode>& c) { return i < c->begin; });
        return static_cast<std::size_t>(it - children.begin()) - 1;
    }
};

// Splits the range of `node` into groups of `level` where its key changes,
// and so on down to the last level; `ranks` holds each level's key in
// display order. New groups are collapsed.
void buildGroups(GroupNode& node, int level, const std::vector<std::vector<std::uint64_t>>& ranks);

// Moves the ranges behind display index k by `delta` and widens or narrows
// the groups on `path` (the root, then one group per level).
void shiftRanges(GroupNode& node, const std::vector<GroupNode*>& path, std::size_t k, int delta);

// The root, then the group of each level that holds display index k.
std::vector<GroupNode*> pathToIndex(GroupNode& root, std::size_t k);

// Removes the groups on `path` left without rows, innermost first; returns
// the innermost node that stays.
GroupNode* dropEmptyGroups(const std::vector<GroupNode*>& path);

} // namespace platform::grid
