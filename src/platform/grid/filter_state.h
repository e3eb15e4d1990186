#pragma once
// The filter of a grid view and what the view remembers of it: the tree, the
// check box that switches it off without removing it, the last 10 filters
// and each column's last 5 drop-down choices. Every change is applied to
// the view at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/grid/filter_tree.h"
#include "platform/grid/grid_view.h"

namespace platform::grid {

class ColumnValueIndex;

class FilterState {
public:
    static constexpr std::size_t kRecentFilters = 10;
    static constexpr std::size_t kRecentChoices = 5;

    explicit FilterState(GridView& view);

    GridView& view() const { return view_; }
    const FilterColumns& columns() const { return columns_; }

    // The whole filter; its root is a group ("AND" when nothing else was chosen).
    const FilterNode& filter() const { return root_; }
    bool exists() const { return !root_.empty(); }
    // Replaces the whole filter (the builder's "Applica"/"OK", a recent filter).
    void setFilter(const FilterNode& root);
    // Removes the whole filter (the filter box's remove button).
    void clear();

    // The check box: an inactive filter stays but lets every row through.
    bool active() const { return active_; }
    void setActive(bool active);

    // The filter box text; empty when there is no filter.
    std::string text() const;

    // Newest first, each once.
    const std::vector<FilterNode>& recentFilters() const { return recentFilters_; }

    // A column's condition: the items of an "AND" root that only test this
    // column, as one node (a group when there are several); nullopt: none.
    std::optional<FilterNode> columnCondition(int column) const;
    // Replaces the column's condition (nullopt removes it, as "(Tutti)").
    // Conditions of different columns combine with AND.
    void setColumnCondition(int column, const std::optional<FilterNode>& condition);
    // Remembers a drop-down choice of the column (newest first, each once).
    void rememberChoice(int column, const FilterNode& condition);
    const std::vector<FilterNode>& recentChoices(int column) const;

    // The filter file last opened or saved in the builder, with its folder;
    // empty before the first.
    const std::string& filterFile() const { return filterFile_; }
    void setFilterFile(std::string path) { filterFile_ = std::move(path); }
    // Where the builder's file dialogs start before the first file; empty:
    // the program's folder.
    const std::string& fileFolder() const { return fileFolder_; }
    void setFileFolder(std::string folder) { fileFolder_ = std::move(folder); }

    // Told after every change of the filter, its switch or its lists.
    std::function<void()> changed;

    // Applies the filter again (the date operators follow the day).
    void apply();

    // A column's distinct values for its drop-down (the view's index of its
    // field, kept up to date as rows change); nullptr when there are none.
    std::shared_ptr<const ColumnValueIndex> distinctValues(int column);

private:

    void commit(FilterNode root);

    GridView& view_;
    FilterColumns columns_;
    FilterNode root_ = FilterNode::makeGroup();
    bool active_ = true;
    std::vector<FilterNode> recentFilters_;
    std::vector<std::vector<FilterNode>> recentChoices_;
    std::string filterFile_;
    std::string fileFolder_;
};

} // namespace platform::grid
