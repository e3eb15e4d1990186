/*
 * Builds the group tree over the display order and keeps its ranges in step as single rows come
 * and go. pathToIndex finds the root and one group per level holding an index. shiftRanges takes
 * that path to widen or narrow those groups and move every range behind the index, and
 * dropEmptyGroups removes the groups on it left without rows.
 */
#include "platform/grid/group_tree.h"

namespace platform::grid {

void buildGroups(GroupNode& node, int level, const std::vector<std::vector<std::uint64_t>>& ranks)
{
    const std::vector<std::uint64_t>& key = ranks[static_cast<std::size_t>(level)];
    std::size_t start = node.begin;
    for (std::size_t i = node.begin; i < node.end; ++i) {
        // A group ends where the next key differs or the range ends: keys 3 3 5 over [0, 3) give
        // [0, 2) and [2, 3), so equal keys must lie together.
        if (i + 1 == node.end || key[i] != key[i + 1]) {
            auto child = std::make_unique<GroupNode>();
            child->parent = &node;
            child->level = level;
            child->begin = start;
            child->end = i + 1;
            child->expanded = false;
            if (level + 1 < static_cast<int>(ranks.size())) buildGroups(*child, level + 1, ranks);
            node.children.push_back(std::move(child));
            start = i + 1;
        }
    }
}

void shiftRanges(GroupNode& node, const std::vector<GroupNode*>& path, std::size_t k, int delta)
{
    // The root (level -1) sits at path[0], so a node's entry is path[level + 1].
    const bool onPath = path[static_cast<std::size_t>(node.level + 1)] == &node;
    if (onPath) {
        node.end += delta;
        for (auto& child : node.children) shiftRanges(*child, path, k, delta);
    } else if (node.begin > k || (delta > 0 && node.begin == k)) {
        node.begin += delta;
        node.end += delta;
        for (auto& child : node.children) shiftRanges(*child, path, k, delta);
    }
}

std::vector<GroupNode*> pathToIndex(GroupNode& root, std::size_t k)
{
    std::vector<GroupNode*> path{&root};
    while (!path.back()->children.empty()) {
        GroupNode* node = path.back();
        path.push_back(node->children[node->childAt(k)].get());
    }
    return path;
}

GroupNode* dropEmptyGroups(const std::vector<GroupNode*>& path)
{
    GroupNode* lowest = path.front();
    // Stops at the first group with rows; the root at path[0] is never erased and is returned when
    // every group on the path is empty.
    for (std::size_t i = path.size() - 1; i > 0; --i) {
        GroupNode* node = path[i];
        if (node->begin != node->end) {
            lowest = node;
            break;
        }
        auto& siblings = node->parent->children;
        // Erasing the unique_ptr destroys the node; the loop then moves on to its parent.
        siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                    [node](const std::unique_ptr<GroupNode>& c) { return c.get() == node; }));
    }
    return lowest;
}

} // namespace platform::grid
