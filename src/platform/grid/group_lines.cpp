/*
 * Counts the lines each group node shows and converts between display lines and groups or rows.
 * updateLines rebuilds one node from its children's lines(), so counts must be redone bottom-up,
 * as updatePathLines does from a node to the root. lineAt, lineOfNode and lineOfIndex then descend
 * from the root through the per-child prefix counts.
 */
#include "platform/grid/group_lines.h"

namespace platform::grid {

void updateLines(GroupNode& node)
{
    if (node.children.empty()) {
        node.prefix.clear();
        // A node without children shows its rows directly, one line each: range [4, 9) gives 5.
        node.contentLines = node.end - node.begin;
        return;
    }
    node.prefix.resize(node.children.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        // prefix[i] is the number of lines before child i, so it starts at 0 and never falls,
        // which lineAt's binary search needs.
        node.prefix[i] = total;
        total += node.children[i]->lines();
    }
    node.contentLines = total;
}

void updatePathLines(GroupNode* node)
{
    for (; node; node = node->parent) updateLines(*node);
}

Line lineAt(const GroupNode& root, const std::vector<RowId>& order, int levels, std::size_t index)
{
    const GroupNode* node = &root;
    std::size_t off = index;
    while (!node->children.empty()) {
        // upper_bound minus one is the last child starting at or before off: prefix {0, 2, 7} and
        // off 5 give child 1, leaving off 3 inside it.
        auto pit = std::upper_bound(node->prefix.begin(), node->prefix.end(), off);
        std::size_t j = static_cast<std::size_t>(pit - node->prefix.begin()) - 1;
        const GroupNode* child = node->children[j].get();
        off -= node->prefix[j];
        // Offset 0 in a child is its group row and its last offset the footer; the rest is
        // content, one past the group row.
        if (off == 0) return {LineKind::Group, child->level, kNoRow, child};
        if (off == child->lines() - 1) return {LineKind::GroupFooter, child->level, kNoRow, child};
        off -= 1;
        node = child;
    }
    return {LineKind::Data, levels, order[node->begin + off], nullptr};
}

std::size_t lineOfNode(const GroupNode& root, const GroupNode* node)
{
    std::vector<const GroupNode*> chain;
    for (const GroupNode* n = node; n->level >= 0; n = n->parent) chain.push_back(n);
    std::reverse(chain.begin(), chain.end());
    std::size_t line = 0;
    const GroupNode* parent = &root;
    for (const GroupNode* n : chain) {
        std::size_t j = parent->childAt(n->begin);
        line += parent->prefix[j];
        // A collapsed group hides everything below it, so its own line stands.
        if (!n->expanded || n == node) return line;
        line += 1;
        parent = n;
    }
    return line;
}

std::size_t lineOfIndex(const GroupNode& root, std::size_t k)
{
    std::size_t line = 0;
    const GroupNode* node = &root;
    while (!node->children.empty()) {
        std::size_t j = node->childAt(k);
        line += node->prefix[j];
        const GroupNode* child = node->children[j].get();
        if (!child->expanded) return line;
        line += 1;
        node = child;
    }
    // In the deepest expanded node, row k lies k - begin lines into its content.
    return line + (k - node->begin);
}

} // namespace platform::grid
