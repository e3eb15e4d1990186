/*
 * Holds a grid view's filter tree, its on/off switch and the recent-filter and per-column
 * recent-choice lists. Every change to the tree goes through `commit`: it prunes the tree, makes
 * sure the root is a group, records the filter as recent, then calls `apply` and the `changed`
 * callback. `apply` rebuilds the row predicate from the current tree, so it also refreshes the
 * date operators. Per-column conditions are read and written as the children of a plain AND root
 * that test only that column.
 */
#include "platform/grid/filter_state.h"

#include <algorithm>

#include "platform/grid/filter_predicate.h"
#include "platform/grid/filter_text.h"

namespace platform::grid {

namespace {

// Moves `item` to the front, removing an equal older entry first, then trims the list to `limit`.
void remember(std::vector<FilterNode>& list, const FilterNode& item, std::size_t limit)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
    list.insert(list.begin(), item);
    if (list.size() > limit) list.resize(limit);
}

bool plainAnd(const FilterNode& root) { return root.group && root.boolOperator == BoolOperator::And; }

} // namespace

FilterState::FilterState(GridView& view) : view_(view), columns_(filterColumnsOf(view))
{
    // One recent-choice list for each column, indexed like `columns_`.
    recentChoices_.resize(columns_.size());
}

std::shared_ptr<const ColumnValueIndex> FilterState::distinctValues(int column)
{
    return column < 0 ? nullptr : view_.valueIndex(view_.fieldOf(column));
}

void FilterState::apply()
{
    // The columns are read again on each apply, and the choice lists follow their count. Lists for
    // columns that remain keep their entries.
    columns_ = filterColumnsOf(view_);
    recentChoices_.resize(columns_.size());
    const MemTable* table = view_.table();
    // The predicate is set only when the filter is active, the view has a table and the tree is
    // not empty. In every other case every row shows.
    if (active_ && table && !root_.empty()) view_.setFilter(makeRowFilter(root_, *table, columns_));
    else view_.setFilter({});
}

void FilterState::commit(FilterNode root)
{
    root_ = prunedFilter(root);
    // A single condition is wrapped so that the stored root is always a group.
    if (!root_.group) {
        FilterNode wrapped = FilterNode::makeGroup();
        wrapped.children.push_back(std::move(root_));
        root_ = std::move(wrapped);
    }
    if (!root_.empty()) remember(recentFilters_, root_, kRecentFilters);
    apply();
    if (changed) changed();
}

void FilterState::setFilter(const FilterNode& root)
{
    active_ = true;
    commit(root);
}

void FilterState::clear()
{
    active_ = true;
    commit(FilterNode::makeGroup());
}

void FilterState::setActive(bool active)
{
    // Switching does not go through commit, so the tree and the recent filters are left as they
    // are.
    if (active == active_) return;
    active_ = active;
    apply();
    if (changed) changed();
}

std::string FilterState::text() const { return filterText(root_, columns_); }

std::optional<FilterNode> FilterState::columnCondition(int column) const
{
    if (root_.empty()) return std::nullopt;
    // Under any root other than a plain AND, the whole tree counts for the column only when it
    // tests that column alone.
    if (!plainAnd(root_)) {
        if (onlyOnColumn(root_, column)) return root_;
        return std::nullopt;
    }
    std::vector<const FilterNode*> found;
    for (const FilterNode& c : root_.children)
        if (onlyOnColumn(c, column)) found.push_back(&c);
    if (found.empty()) return std::nullopt;
    if (found.size() == 1) return *found.front();
    FilterNode group = FilterNode::makeGroup();
    for (const FilterNode* c : found) group.children.push_back(*c);
    return group;
}

void FilterState::setColumnCondition(int column, const std::optional<FilterNode>& condition)
{
    // The column's old conditions go wherever they stand, also inside a
    // tree made in the builder; the new one joins the rest with AND.
    FilterNode root = root_;
    // Remembers where the column's first condition stood in a plain AND root, so that the new
    // condition takes its place. Otherwise the new condition goes at the end. For [A(col 1), B(col
    // 2), C(col 1)], setting column 1 gives [new, B].
    std::size_t at = root.children.size();
    if (plainAnd(root)) {
        auto first = std::find_if(root.children.begin(), root.children.end(),
                                  [column](const FilterNode& c) { return onlyOnColumn(c, column); });
        at = static_cast<std::size_t>(first - root.children.begin());
    }
    root = withoutColumn(root, column);
    if (!root.group) {
        FilterNode wrapped = FilterNode::makeGroup();
        wrapped.children.push_back(std::move(root));
        root = std::move(wrapped);
    }
    if (condition && !condition->empty()) {
        // A nonempty root of another kind is nested under a new group, so the new condition is
        // combined with all of it.
        if (!plainAnd(root) && !root.empty()) {
            FilterNode wrapped = FilterNode::makeGroup();
            wrapped.children.push_back(std::move(root));
            root = std::move(wrapped);
        }
        if (root.empty()) root = FilterNode::makeGroup();
        // Removing the column's conditions can shorten the list, so the remembered position is
        // clamped to the new size.
        at = std::min(at, root.children.size());
        root.children.insert(root.children.begin() + static_cast<std::ptrdiff_t>(at), prunedFilter(*condition));
    }
    active_ = true;
    commit(std::move(root));
}

void FilterState::rememberChoice(int column, const FilterNode& condition)
{
    // Choices for column indexes outside the current columns are ignored.
    if (column < 0 || static_cast<std::size_t>(column) >= recentChoices_.size()) return;
    remember(recentChoices_[static_cast<std::size_t>(column)], condition, kRecentChoices);
}

const std::vector<FilterNode>& FilterState::recentChoices(int column) const
{
    static const std::vector<FilterNode> none;
    if (column < 0 || static_cast<std::size_t>(column) >= recentChoices_.size()) return none;
    return recentChoices_[static_cast<std::size_t>(column)];
}

} // namespace platform::grid
