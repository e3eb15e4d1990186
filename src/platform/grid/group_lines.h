#pragma once
// The lines a group tree displays: each group shows a group row, its
// content when expanded, and a footer. Every node counts the lines before
// each child, so that a line is found by index in a few binary searches.
#include <cstddef>
#include <vector>

#include "platform/grid/group_tree.h"

namespace platform::grid {

// Counts the lines of `node` again from its children's.
void updateLines(GroupNode& node);
// Likewise for `node` and every node above it.
void updatePathLines(GroupNode* node);

// Line `index` of the tree; `order` is the display order and `levels` the
// number of group levels.
Line lineAt(const GroupNode& root, const std::vector<RowId>& order, int levels, std::size_t index);

// The line of the group row of `node`; a group inside a collapsed group
// shows as the outermost collapsed one.
std::size_t lineOfNode(const GroupNode& root, const GroupNode* node);

// The line of the row at display index k, or of the outermost collapsed
// group that hides it.
std::size_t lineOfIndex(const GroupNode& root, std::size_t k);

} // namespace platform::grid
