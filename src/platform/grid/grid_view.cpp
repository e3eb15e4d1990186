/*
 * Turns the rows of the data source's table into the lines a grid shows: filtered, sorted by the
 * group and sort columns, and cut into nested groups with headers, footers and sums. order_ holds
 * the shown row ids in display order, and each GroupNode covers a range of it; rebuild recomputes
 * everything, while tableChanged patches single rows through insertRow and removeRow. Expanded
 * groups and the focused group are remembered as paths of group values, so they survive rebuilds,
 * and a row being inserted is spliced into the lines without entering order_. Every change is
 * reported through the changed callback as flags.
 */
#include "platform/grid/grid_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "platform/dataset/original_texts.h"
#include "platform/grid/column_value_index.h"
#include "platform/grid/column_widths.h"
#include "platform/grid/grid_texts.h"
#include "platform/grid/group_lines.h"
#include "platform/grid/group_tree.h"
#include "platform/grid/rank_sort.h"
#include "platform/regional/regional_settings.h"
#include "platform/text/cp1252.h"

namespace platform::grid {

int Value::compare(const Value& a, const Value& b)
{
    // A missing value sorts before any present one: a missing and b present gives 0 - 1 = -1, and
    // two missing values are equal.
    if (a.null || b.null) return (a.null ? 0 : 1) - (b.null ? 0 : 1);
    // The number decides first and the text second, so both members are compared whatever the
    // value's type.
    if (a.number != b.number) return a.number < b.number ? -1 : 1;
    int c = std::string_view(a.text).compare(b.text);  // by character code
    return (c > 0) - (c < 0);
}

bool ValueLess::operator()(const std::vector<Value>& a, const std::vector<Value>& b) const
{
    // Lexicographic over the common length; when one path is a prefix of the other, the shorter
    // one sorts first.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        int c = Value::compare(a[i], b[i]);
        if (c != 0) return c < 0;
    }
    return a.size() < b.size();
}

namespace {

// Needs only operator<, and gives -1, 0 or 1.
template <typename T>
int threeWay(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

// "%s : %s" with the two texts in place of the two placeholders.
std::string formatTwo(std::string_view format, std::string_view first, std::string_view second)
{
    std::string out;
    int n = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && n < 2) {
            out += n++ == 0 ? first : second;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

} // namespace

// Each column starts with its design width as both width and weight, and the header lists the
// columns in design order. Summed columns beyond kMaxSums get no sum slot, and a sum's slot is its
// position in sumColumns_. The view registers with the source before the first rebuild, and the
// destructor unregisters it.
GridView::GridView(DataSource& source, std::vector<ColumnDef> columns, std::vector<CellStyle> styles)
    : source_(source), styles_(std::move(styles)), root_(std::make_unique<GroupNode>())
{
    for (ColumnDef& def : columns) {
        ColumnState c;
        c.weight = def.designWidth;
        c.width = def.designWidth;
        c.def = std::move(def);
        if (c.def.summed && static_cast<int>(sumColumns_.size()) < kMaxSums)
            sumColumns_.push_back(static_cast<int>(columns_.size()));
        header_.push_back(static_cast<int>(columns_.size()));
        columns_.push_back(std::move(c));
    }
    source_.addObserver(this);
    rebuild();
}

GridView::~GridView() { source_.removeObserver(this); }

void GridView::notify(unsigned changes)
{
    // Without a changed callback the flags are dropped.
    if (changed) changed(changes);
}

// ---- Following the table --------------------------------------------------

std::shared_ptr<const ColumnValueIndex> GridView::valueIndex(int field) const
{
    // Builds a field's value index on demand and keeps it with the table's data version; a version
    // mismatch rebuilds it on the next call. A closed table or a field index outside the table
    // gives null.
    const MemTable* t = table();
    if (!t || !t->isOpen() || field < 0 || field >= t->fieldCount()) return nullptr;
    if (valueIndexes_.size() <= static_cast<std::size_t>(field)) valueIndexes_.resize(static_cast<std::size_t>(field) + 1);
    ValueIndex& v = valueIndexes_[static_cast<std::size_t>(field)];
    if (!v.index || v.version != t->dataVersion()) {
        v.index = std::make_shared<ColumnValueIndex>(*t, field);
        v.version = t->dataVersion();
    }
    return v.index;
}

void GridView::tableChanged(const platform::Change& change)
{
    const bool rowChange = change.kind == ChangeKind::RowInserted || change.kind == ChangeKind::RowChanged ||
                           change.kind == ChangeKind::RowDeleted;
    // An index is patched only when the table is exactly one data version past it, so this change
    // is the only one it missed. An index at 7 with the table at 8 after a changed row has the row
    // removed, added again and moved to version 8; a reset, or a table at 9, drops the index
    // instead.
    if (const MemTable* t = table(); t && (rowChange || change.kind == ChangeKind::Reset)) {
        for (ValueIndex& v : valueIndexes_) {
            if (!v.index) continue;
            // A change the index was not told of (while the table or the data
            // source kept quiet) leaves it stale: it is sorted again when asked.
            if (!rowChange || t->dataVersion() != v.version + 1) {
                v.index.reset();
                continue;
            }
            // A changed row is removed and then added, so it moves to its new place; an inserted
            // row is only added, and a deleted one only removed.
            if (change.kind != ChangeKind::RowInserted) v.index->rowRemoved(change.row);
            if (change.kind != ChangeKind::RowDeleted) v.index->rowAdded(change.row);
            v.version = t->dataVersion();
        }
    }
    switch (change.kind) {
    case ChangeKind::Reset:
        rebuild();
        notify(LinesChanged | FocusChanged);
        break;
    case ChangeKind::RowInserted:
        insertRow(change.row);
        notify(LinesChanged | FocusChanged);
        break;
    case ChangeKind::RowChanged:
        // The row is taken out and put back so it lands at the place and in the group its new
        // values sort to, with the sums following both steps.
        removeRow(change.row);
        insertRow(change.row);
        notify(LinesChanged | FocusChanged);
        break;
    case ChangeKind::RowDeleted:
        removeRow(change.row);
        notify(LinesChanged | FocusChanged);
        break;
    case ChangeKind::CurrentChanged:
        // The table moved, so the focus follows its current row rather than a group.
        focusedGroup_.reset();
        notify(FocusChanged);
        break;
    case ChangeKind::StateChanged:
        // A row being inserted shows as a line of its own, in its group.
        openPendingGroups();
        notify(LinesChanged | FocusChanged);
        break;
    case ChangeKind::PendingChanged:
        // A row being entered or modified shows what is typed; a row being
        // entered moves to the group of what is typed.
        openPendingGroups();
        // The focus moves only while inserting, because the new row's line then goes where its
        // typed group values lead.
        notify(LinesChanged | (insertPending() ? FocusChanged : 0u));
        break;
    }
    // Runs after every change, so the next removeRow can subtract the values the current row was
    // counted with.
    rememberCurrentSums();
}

void GridView::rememberCurrentSums()
{
    const MemTable* t = table();
    // With no table, or a closed one, no current row is remembered.
    rowSums_.remember(t, t && t->isOpen() ? t->currentRow() : kNoRow);
}

void GridView::buildKeys()
{
    // Group columns come first in level order, then the sort columns, so keys_[level] is the group
    // key of that level; insertRow, pathOf and findGroup rely on this. A column with no field gets
    // field -1, which compareKey treats as equal for all rows.
    keys_.clear();
    auto add = [this](int column) {
        const ColumnState& c = columns_[column];
        if (c.field >= 0) keys_.push_back({c.field, c.type, c.sort == SortOrder::Descending});
        else keys_.push_back({-1, FieldType::Text, false});
    };
    for (int column : groups_) add(column);
    for (int column : sort_) add(column);
}

Value GridView::valueOf(RowId row, int field) const
{
    Value v;
    const MemTable* t = table();
    // A negative field index or a null cell gives the default Value, which is the missing one;
    // otherwise the table's field type decides between number and text.
    if (field < 0 || t->isNull(row, field)) return v;
    v.null = false;
    switch (t->fieldDef(field).type) {
    case FieldType::Date: v.number = t->dateValue(row, field); break;
    case FieldType::Amount: v.number = t->amountValue(row, field); break;
    case FieldType::Text: v.text = std::string(t->textValue(row, field)); break;
    }
    return v;
}

int GridView::compareKey(RowId a, RowId b, const Key& key) const
{
    if (key.field < 0) return 0;
    const MemTable* t = table();
    bool na = t->isNull(a, key.field), nb = t->isNull(b, key.field);
    int c;
    // Missing values go first before the direction is applied, so a descending key puts them last:
    // a null and b set gives -1, which is flipped to 1.
    if (na || nb) {
        c = (na ? 0 : 1) - (nb ? 0 : 1);
    } else {
        switch (key.type) {
        case FieldType::Date: c = threeWay(t->dateValue(a, key.field), t->dateValue(b, key.field)); break;
        case FieldType::Amount: c = threeWay(t->amountValue(a, key.field), t->amountValue(b, key.field)); break;
        default: {
            int r = t->textValue(a, key.field).compare(t->textValue(b, key.field));
            c = (r > 0) - (r < 0);
        }
        }
    }
    return key.descending ? -c : c;
}

int GridView::compareRows(RowId a, RowId b) const
{
    for (const Key& key : keys_)
        if (int c = compareKey(a, b, key)) return c;
    // Keys decide first; rows equal on every key keep their table order, so the display order is
    // fixed.
    return threeWay(table()->positionOf(a), table()->positionOf(b));
}

// ---- Full rebuild ---------------------------------------------------------

void GridView::rebuild()
{
    for (ColumnState& c : columns_) {
        c.field = -1;
        if (const MemTable* t = table()) {
            // Field indexes are resolved by name on every rebuild; a field missing from the table
            // leaves -1 and keeps the column's previous type.
            c.field = t->findFieldIndex(c.def.fieldName);
            if (c.field >= 0) c.type = t->fieldDef(c.field).type;
        }
    }
    buildKeys();

    order_.clear();
    root_ = std::make_unique<GroupNode>();
    std::vector<std::vector<std::uint64_t>> ranks;
    const MemTable* t = table();
    if (t && t->isOpen()) {
        const std::size_t n = t->recordCount();
        order_.reserve(n);
        for (std::size_t p = 0; p < n; ++p) {
            RowId r = t->rowAt(p);
            // Rows are taken in table order and kept only when there is no filter or the filter
            // accepts them.
            if (!filter_ || filter_(*t, r)) order_.push_back(r);
        }
        if (!keys_.empty() && !order_.empty()) {
            for (const Key& key : keys_) {
                // Only text keys use the cached value index; date and amount keys are ranked
                // without one.
                const auto index = key.type == FieldType::Text ? valueIndex(key.field) : nullptr;
                ranks.push_back(rankColumn(*t, order_, key.field, key.type, key.descending, index.get()));
            }
            sortByRanks(order_, ranks, groups_.size());
        }
    }
    std::vector<int> sumFields;
    // Sum fields follow sumColumns_, so sum slot s holds the field of column sumColumns_[s].
    for (int c : sumColumns_) sumFields.push_back(columns_[static_cast<std::size_t>(c)].field);
    rowSums_.setFields(std::move(sumFields));

    root_->end = order_.size();
    // Without groups the root alone covers every row.
    if (!groups_.empty() && !order_.empty()) buildGroups(*root_, 0, ranks);
    rowSums_.sumGroups(t, *root_, order_);
    rememberCurrentSums();
    std::vector<Value> path;
    // Expanded flags are recomputed from expandedPaths_, so a group that disappears and comes back
    // keeps its state; a focused group that no longer exists is forgotten below.
    restoreExpanded(*root_, path);
    if (focusedGroup_ && !findGroup(*focusedGroup_)) focusedGroup_.reset();
    // The focus cache holds a position in order_, which the rebuild has replaced.
    focusCache_ = kNoPosition;
}

void GridView::restoreExpanded(GroupNode& node, std::vector<Value>& path)
{
    for (auto& child : node.children) {
        // A child's path is its parent's path plus the value of its own first row under its
        // level's key; lines are counted after the children, from the bottom up.
        path.push_back(valueOf(order_[child->begin], keys_[child->level].field));
        child->expanded = expandedPaths_.count(path) != 0;
        restoreExpanded(*child, path);
        path.pop_back();
    }
    updateLines(node);
}

// ---- Answering one row ----------------------------------------------------

std::size_t GridView::insertionIndex(RowId row) const
{
    // Lower bound under compareRows, giving the first position whose row sorts at or after the new
    // one; because ties fall to table position, rows with equal keys stay in table order.
    std::size_t lo = 0, hi = order_.size();
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        if (compareRows(order_[mid], row) < 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

void GridView::insertRow(RowId row)
{
    const MemTable* t = table();
    // A row that is already gone or hidden by the filter leaves the view unchanged.
    if (!t || !t->rowExists(row)) return;
    if (filter_ && !filter_(*t, row)) return;

    // The groups of the new row, level by level, created when new.
    std::vector<GroupNode*> path{root_.get()};
    // The position in order_ is taken before the row enters it.
    const std::size_t k = insertionIndex(row);
    std::vector<Value> values;
    for (int level = 0; level < static_cast<int>(groups_.size()); ++level) {
        GroupNode* node = path.back();
        const Key& key = keys_[level];
        // Children are kept in key order, so a binary search on each child's first row finds the
        // row's group, or the place where a new group goes.
        auto it = std::lower_bound(node->children.begin(), node->children.end(), row,
                                   [&](const std::unique_ptr<GroupNode>& c, RowId r) {
                                       return compareKey(order_[c->begin], r, key) < 0;
                                   });
        values.push_back(valueOf(row, key.field));
        if (it != node->children.end() && compareKey(order_[(*it)->begin], row, key) == 0) {
            path.push_back(it->get());
            continue;
        }
        auto child = std::make_unique<GroupNode>();
        child->parent = node;
        child->level = level;
        // A new group starts as the empty range at the insertion point, and it opens when a
        // remembered path matches the values so far.
        child->begin = k;
        child->end = k;
        child->expanded = expandedPaths_.count(values) != 0;
        GroupNode* created = child.get();
        node->children.insert(it, std::move(child));
        path.push_back(created);
    }

    // The row enters order_ before the group ranges are shifted around position k.
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(k), row);
    shiftRanges(*root_, path, k, +1);
    // Each group on the path, the root included, counts the row in its sums.
    for (GroupNode* node : path) rowSums_.add(*t, *node, row, +1);
    updatePathLines(path.back());
    focusCache_ = kNoPosition;
}

bool GridView::removeRow(RowId row)
{
    // Found by identity with a linear search, because a changed row's values may no longer match
    // its sorted place.
    auto it = std::find(order_.begin(), order_.end(), row);
    if (it == order_.end()) return false;
    const std::size_t k = static_cast<std::size_t>(it - order_.begin());

    // The path is taken while the row is still in order_.
    const std::vector<GroupNode*> path = pathToIndex(*root_, k);
    // The values it was counted with are known for the current row only:
    // for another row the sums are added up again without it.
    const bool known = rowSums_.remembers(row);
    if (known)
        for (GroupNode* node : path) rowSums_.add(*table(), *node, row, -1);
    order_.erase(it);
    shiftRanges(*root_, path, k, -1);
    // Groups left without rows go, innermost first.
    updatePathLines(dropEmptyGroups(path));
    // Without remembered values, every sum is counted again once the row is gone.
    if (!known) rowSums_.sumGroups(table(), *root_, order_);
    focusCache_ = kNoPosition;
    return true;
}

// ---- Displayed lines ------------------------------------------------------

bool GridView::insertPending() const
{
    const MemTable* t = table();
    return t && t->isOpen() && t->state() == TableState::Insert;
}

// One data line plus a header and a footer for each group level the row opens: with 3 levels and
// new groups from level 1 that is 1 + 2 * 2 = 5 lines.
std::size_t GridView::PendingPlace::size() const { return 1 + 2 * static_cast<std::size_t>(levels - newLevel); }

Value GridView::pendingValue(int field) const
{
    Value v;
    const MemTable* t = table();
    if (field < 0 || !t) return v;
    // Reads the field buffer of the row being entered, not a stored row, so it gives what is
    // typed.
    const Field f(*const_cast<MemTable*>(t), field);
    if (f.isNull()) return v;
    v.null = false;
    switch (t->fieldDef(field).type) {
    case FieldType::Date: v.number = f.asDate(); break;
    case FieldType::Amount: v.number = f.asAmount(); break;
    case FieldType::Text: v.text = f.asString(); break;
    }
    return v;
}

GridView::PendingPlace GridView::pendingPlace() const
{
    // Walks down the groups whose values the typed row shares; newLevel is the first level with no
    // matching group, and from that level on the row gets groups of its own.
    PendingPlace place;
    place.levels = static_cast<int>(groups_.size());
    // With no grouping or no shown rows, the row goes after all lines and every level is new.
    if (groups_.empty() || order_.empty()) {
        place.start = root_->lines();
        place.newLevel = 0;
        if (!groups_.empty()) pendingGroups_.resize(groups_.size());
        for (int level = 0; level < place.levels; ++level) pendingGroups_[level].level = level;
        return place;
    }
    // Down the groups whose values the row shares.
    const GroupNode* node = root_.get();
    int level = 0;
    std::size_t next = 0;  // the child of `node` the new group goes before
    for (; level < place.levels; ++level) {
        const Key& key = keys_[level];
        const Value v = pendingValue(key.field);
        auto it = std::lower_bound(node->children.begin(), node->children.end(), v,
                                   [&](const std::unique_ptr<GroupNode>& c, const Value& value) {
                                       const int cmp = Value::compare(valueOf(order_[c->begin], key.field), value);
                                       return (key.descending ? -cmp : cmp) < 0;
                                   });
        // The lower bound is a match only when its first row's value equals the typed one;
        // otherwise next is the child the new group would go before.
        if (it == node->children.end() || !(valueOf(order_[(*it)->begin], key.field) == v)) {
            next = static_cast<std::size_t>(it - node->children.begin());
            break;
        }
        node = it->get();
    }
    place.newLevel = level;
    // Any collapsed ancestor of the deepest matching group hides that group's content.
    const bool hidden = [&] {
        for (const GroupNode* n = node; n && n->level >= 0; n = n->parent)
            if (!n->expanded) return true;
        return false;
    }();
    // Groups still closed (while the table keeps quiet) put it after them.
    const std::size_t nodeLine = node == root_.get() ? 0 : lineOfNode(*root_, node);
    // The block starts two lines past the group's line when hidden, at the line of the sibling the
    // new group goes before, or at the end of the group's content (after all lines for the root).
    if (hidden) place.start = nodeLine + 2;
    else if (level < place.levels && next < node->children.size())
        place.start = lineOfNode(*root_, node->children[next].get());
    else place.start = node == root_.get() ? root_->lines() : nodeLine + 1 + node->contentLines;
    // One pendingGroups_ node per level gives the header and footer lines of the new groups a node
    // to point at, and each one is marked open.
    pendingGroups_.resize(groups_.size());
    for (int l = 0; l < place.levels; ++l) {
        pendingGroups_[l].level = l;
        pendingGroups_[l].expanded = true;
    }
    return place;
}

void GridView::openPendingGroups()
{
    // Opens the existing groups the typed values lead to, level by level, and remembers them as
    // expanded so the new row is not hidden; it stops at the first level with no matching group.
    if (!insertPending() || groups_.empty()) return;
    const GroupNode* node = root_.get();
    for (int level = 0; level < static_cast<int>(groups_.size()); ++level) {
        const Key& key = keys_[level];
        const Value v = pendingValue(key.field);
        auto it = std::find_if(node->children.begin(), node->children.end(), [&](const std::unique_ptr<GroupNode>& c) {
            return valueOf(order_[c->begin], key.field) == v;
        });
        if (it == node->children.end()) break;
        GroupNode* child = it->get();
        if (!child->expanded) {
            child->expanded = true;
            expandedPaths_.insert(pathOf(child));
            updatePathLines(child->parent);
        }
        node = child;
    }
}

bool GridView::isPendingGroup(const void* group) const
{
    // Nodes of the row being inserted are told apart from tree nodes by address.
    for (const GroupNode& g : pendingGroups_)
        if (&g == group) return true;
    return false;
}

std::size_t GridView::lineCount() const
{
    // Without grouping, the row being inserted adds a single data line after all the others.
    if (!insertPending()) return root_->lines();
    return root_->lines() + (groups_.empty() ? 1 : pendingPlace().size());
}

Line GridView::line(std::size_t index) const
{
    const int levels = static_cast<int>(groups_.size());
    if (insertPending()) {
        if (groups_.empty()) {
            if (index == root_->lines()) return {LineKind::Data, levels, kNoRow, nullptr};
        } else {
            const PendingPlace place = pendingPlace();
            // Lines past the pending block are the tree's lines shifted back by the block's size.
            if (index >= place.start + place.size()) return lineAt(*root_, order_, levels, index - place.size());
            if (index >= place.start) {
                // Its new groups' rows, the row, their footers.
                const int o = static_cast<int>(index - place.start);
                const int fresh = levels - place.newLevel;
                if (o < fresh) return {LineKind::Group, place.newLevel + o, kNoRow, &pendingGroups_[place.newLevel + o]};
                if (o == fresh) return {LineKind::Data, levels, kNoRow, nullptr};
                // Footers come innermost first: with 3 levels and new groups from level 1, offsets
                // 0 and 1 are the headers of levels 1 and 2, offset 2 is the row, and offsets 3
                // and 4 are the footers of levels 2 and 1.
                const int level = levels - 1 - (o - fresh - 1);
                return {LineKind::GroupFooter, level, kNoRow, &pendingGroups_[level]};
            }
        }
    }
    return lineAt(*root_, order_, levels, index);
}

bool GridView::expanded(const Line& groupLine) const
{
    // A line without a group reads as collapsed.
    return groupLine.group && static_cast<const GroupNode*>(groupLine.group)->expanded;
}

void GridView::setExpanded(std::size_t groupLineIndex, bool expand)
{
    if (groupLineIndex >= lineCount()) return;
    Line l = line(groupLineIndex);
    if (l.kind != LineKind::Group) return;
    if (isPendingGroup(l.group)) return;  // made by the row being inserted: always open
    GroupNode* node = const_cast<GroupNode*>(static_cast<const GroupNode*>(l.group));
    if (node->expanded == expand) return;
    node->expanded = expand;
    // The path is remembered so a rebuild keeps the state, and line counts are updated from the
    // parent up.
    if (expand) expandedPaths_.insert(pathOf(node));
    else expandedPaths_.erase(pathOf(node));
    updatePathLines(node->parent);
    notify(LinesChanged | FocusChanged);
}

void GridView::expandAll()
{
    std::vector<Value> path;
    // Paths are built on the way down, and each group's lines are recounted after its children.
    std::function<void(GroupNode&)> walk = [&](GroupNode& node) {
        for (auto& child : node.children) {
            path.push_back(valueOf(order_[child->begin], keys_[child->level].field));
            child->expanded = true;
            expandedPaths_.insert(path);
            walk(*child);
            path.pop_back();
        }
        updateLines(node);
    };
    walk(*root_);
    notify(LinesChanged | FocusChanged);
}

void GridView::collapseAll()
{
    // With no remembered paths, restoreExpanded closes every group and recounts the lines.
    expandedPaths_.clear();
    std::vector<Value> path;
    restoreExpanded(*root_, path);
    notify(LinesChanged | FocusChanged);
}

std::vector<Value> GridView::pathOf(const GroupNode* node) const
{
    std::vector<Value> path;
    // Walks up to the root, which has no level, collecting the first row's value at each group,
    // then reverses them so the path reads from the top.
    for (; node && node->level >= 0; node = node->parent)
        path.push_back(valueOf(order_[node->begin], keys_[node->level].field));
    std::reverse(path.begin(), path.end());
    return path;
}

const GroupNode* GridView::findGroup(const std::vector<Value>& path) const
{
    const GroupNode* node = root_.get();
    for (std::size_t level = 0; level < path.size(); ++level) {
        // A path deeper than the grouping matches nothing; the empty path also gives null, because
        // the root is not a group.
        if (level >= groups_.size()) return nullptr;
        const Key& key = keys_[level];
        auto it = std::lower_bound(node->children.begin(), node->children.end(), path[level],
                                   [&](const std::unique_ptr<GroupNode>& c, const Value& v) {
                                       int cmp = Value::compare(valueOf(order_[c->begin], key.field), v);
                                       return (key.descending ? -cmp : cmp) < 0;
                                   });
        if (it == node->children.end() || !(valueOf(order_[(*it)->begin], key.field) == path[level])) return nullptr;
        node = it->get();
    }
    return node == root_.get() ? nullptr : node;
}

// ---- Texts ----------------------------------------------------------------

std::string GridView::cellText(RowId row, int column) const
{
    int f = columns_[column].field;
    const MemTable* t = table();
    if (f < 0 || !t) return {};
    // The row being entered or modified shows what is typed, before it is posted.
    const bool pending = row == kNoRow ? t->state() == TableState::Insert
                                       : t->state() == TableState::Edit && row == t->currentRow();
    if (pending) return Field(*const_cast<MemTable*>(t), f).displayText();
    // Outside Insert state, kNoRow shows nothing.
    if (row == kNoRow) return {};
    std::string out;
    t->appendDisplayText(out, row, f, currentRegional());
    return out;
}

std::string GridView::cellTextUtf8(RowId row, int column) const
{
    const int f = columns_[column].field;
    const MemTable* t = table();
    if (row != kNoRow && t && f >= 0) {
        // The row being modified shows the whole text too, until the user types another.
        const bool pending = t->state() == TableState::Edit && row == t->currentRow();
        // The stored whole text is used unless the row is being edited and its typed text differs
        // from the stored one; otherwise the Windows-1252 cell text is converted.
        if (const std::string* whole = originalText(*t, row, f);
            whole && (!pending || (!t->pendingIsNull(f) && t->pendingText(f) == t->textValue(row, f))))
            return *whole;
    }
    return cp1252ToUtf8(cellText(row, column));
}

std::string GridView::sumText(const GroupNode& node, int column) const
{
    auto it = std::find(sumColumns_.begin(), sumColumns_.end(), column);
    if (it == sumColumns_.end()) return {};
    std::size_t s = static_cast<std::size_t>(it - sumColumns_.begin());
    // A group whose summed field had no counted values shows nothing rather than zero.
    if (node.count[s] == 0) return {};
    return formatAmount(static_cast<double>(node.sum[s]), currentRegional());
}

std::string GridView::groupText(const Line& groupLine) const
{
    const GroupNode* node = static_cast<const GroupNode*>(groupLine.group);
    if (!node) return {};
    int column = groups_[node->level];
    // A group the row being inserted makes: its value as typed.
    const RowId row = isPendingGroup(node) ? kNoRow : order_[node->begin];
    return formatTwo(kGroupRowFormat, columns_[column].def.caption, cellText(row, column));
}

std::string GridView::groupFooterText(const Line& footerLine, int column) const
{
    const GroupNode* node = static_cast<const GroupNode*>(footerLine.group);
    // Only groups on a column linked to group sums show sums in their footer.
    if (!node || !columns_[groups_[node->level]].def.linkedToGroupSums) return {};
    return sumText(*node, column);
}

// The footer row shows the root's sums, over every shown row.
std::string GridView::footerText(int column) const { return sumText(*root_, column); }

std::string GridView::copyText() const
{
    // Tab-separated captions in header order, CRLF, then the focused data line's cells in the same
    // order, or the group line's text.
    std::size_t fl = focusedLine();
    if (fl == kNoPosition) return {};
    std::string out;
    for (std::size_t i = 0; i < header_.size(); ++i) {
        if (i) out += '\t';
        out += columns_[header_[i]].def.caption;
    }
    out += "\r\n";
    Line l = line(fl);
    if (l.kind == LineKind::Data) {
        for (std::size_t i = 0; i < header_.size(); ++i) {
            if (i) out += '\t';
            out += cellText(l.row, header_[i]);
        }
    } else {
        out += groupText(l);
    }
    out += "\r\n";
    return out;
}

// ---- Focus ----------------------------------------------------------------

std::size_t GridView::focusedLine() const
{
    if (insertPending()) {
        if (groups_.empty()) return root_->lines();
        const PendingPlace place = pendingPlace();
        return place.start + static_cast<std::size_t>(place.levels - place.newLevel);
    }
    // Next comes a focused group still in the tree, and after that the table's current row.
    if (focusedGroup_) {
        if (const GroupNode* node = findGroup(*focusedGroup_)) return lineOfNode(*root_, node);
    }
    const MemTable* t = table();
    if (!t || order_.empty()) return kNoPosition;
    RowId current = t->currentRow();
    if (current == kNoRow) return kNoPosition;
    // The cached position is checked first, so the linear search only runs when the current row
    // has moved.
    if (focusCache_ >= order_.size() || order_[focusCache_] != current) {
        auto it = std::find(order_.begin(), order_.end(), current);
        if (it == order_.end()) return kNoPosition;
        focusCache_ = static_cast<std::size_t>(it - order_.begin());
    }
    return lineOfIndex(*root_, focusCache_);
}

void GridView::focusLine(std::size_t index)
{
    if (index >= lineCount()) return;
    Line l = line(index);
    // Footers cannot take the focus; a group takes it by its value path, so the focus survives a
    // rebuild.
    if (l.kind == LineKind::GroupFooter) return;
    if (l.kind == LineKind::Group) {
        if (isPendingGroup(l.group)) return;
        focusedGroup_ = pathOf(static_cast<const GroupNode*>(l.group));
        notify(FocusChanged);
        return;
    }
    if (l.row == kNoRow) return;  // the row being inserted
    focusedGroup_.reset();
    MemTable* t = source_.dataSet();
    if (t && t->currentRow() != l.row) t->moveToRow(l.row);  // the table tells us back
    notify(FocusChanged);
}

std::size_t GridView::nextFocusableLine(std::size_t from, int step) const
{
    const std::size_t n = lineCount();
    if (n == 0) return kNoPosition;
    std::int64_t i = from == kNoPosition ? 0 : static_cast<std::int64_t>(from);
    i = std::clamp<std::int64_t>(i + step, 0, static_cast<std::int64_t>(n) - 1);
    const int dir = step >= 0 ? 1 : -1;
    for (std::int64_t j = i; j >= 0 && j < static_cast<std::int64_t>(n); j += dir)
        if (line(static_cast<std::size_t>(j)).kind != LineKind::GroupFooter) return static_cast<std::size_t>(j);
    for (std::int64_t j = i; j >= 0 && j < static_cast<std::int64_t>(n); j -= dir)
        if (line(static_cast<std::size_t>(j)).kind != LineKind::GroupFooter) return static_cast<std::size_t>(j);
    return kNoPosition;
}

RowId GridView::focusedRow() const
{
    const MemTable* t = table();
    if (!t || !t->isOpen() || order_.empty()) return kNoRow;
    const RowId current = t->currentRow();
    if (current == kNoRow) return kNoRow;
    // Gives the table's current row only when the view shows it, refreshing the focus cache on the
    // way.
    if (focusCache_ < order_.size() && order_[focusCache_] == current) return current;
    auto it = std::find(order_.begin(), order_.end(), current);
    if (it == order_.end()) return kNoRow;
    focusCache_ = static_cast<std::size_t>(it - order_.begin());
    return current;
}

void GridView::focusShownRow()
{
    MemTable* t = source_.dataSet();
    if (!t || !t->isOpen() || t->state() != TableState::Browse || order_.empty()) return;
    const RowId current = t->currentRow();
    // Acts only when the current row exists but is not shown and no group holds the focus.
    if (current == kNoRow || !t->rowExists(current) || focusedRow() != kNoRow) return;
    if (focusedGroup_ && findGroup(*focusedGroup_)) return;
    const std::size_t k = insertionIndex(current);
    // The hidden row's sorted place picks the shown row to move to; when k equals the shown row
    // count, the last shown row is used.
    t->moveToRow(order_[std::min(k, order_.size() - 1)]);  // the table tells us back
}

void GridView::deleteFocused()
{
    MemTable* t = source_.dataSet();
    if (!t || !t->isOpen() || t->recordCount() == 0) return;
    std::size_t fl = focusedLine();
    if (fl == kNoPosition) return;
    Line l = line(fl);
    // A data line deletes its row; a data line with no row, the row being inserted, deletes
    // nothing.
    if (l.kind == LineKind::Data) {
        deleteRow(l.row);
        return;
    }
    if (l.kind != LineKind::Group) return;
    const GroupNode* node = static_cast<const GroupNode*>(l.group);
    // The rows the group shows, by identity: rows sharing a key elsewhere stay.
    std::vector<RowId> rows(order_.begin() + static_cast<std::ptrdiff_t>(node->begin),
                            order_.begin() + static_cast<std::ptrdiff_t>(node->end));
    focusedGroup_.reset();
    deleteRows(rows, node->begin);
}

void GridView::deleteRow(RowId row)
{
    MemTable* t = source_.dataSet();
    if (!t || !t->isOpen() || row == kNoRow) return;
    auto it = std::find(order_.begin(), order_.end(), row);
    if (it == order_.end()) return;
    focusedGroup_.reset();
    deleteRows({row}, static_cast<std::size_t>(it - order_.begin()));
}

void GridView::deleteRows(const std::vector<RowId>& rows, std::size_t displayIndex)
{
    MemTable* t = source_.dataSet();
    const bool single = rows.size() == 1;
    // Several deletes run with the table's controls disabled, and the controls are enabled again
    // even when a delete throws.
    if (!single) t->disableControls();
    try {
        for (RowId r : rows) {
            // Each row is made current before it is deleted.
            if (t->currentRow() != r) t->moveToRow(r);
            t->deleteCurrent();
        }
    } catch (...) {
        if (!single) t->enableControls();
        throw;
    }
    if (!single) t->enableControls();
    // The table's next row may be one the filter hides: the user goes on
    // from the row the grid shows where the deleted ones were.
    if (!order_.empty() && order_.size() < t->recordCount()) {
        // displayIndex is clamped to the last shown row.
        const RowId next = order_[std::min(displayIndex, order_.size() - 1)];
        if (t->currentRow() != next) t->moveToRow(next);
    }
}

// ---- Arrangement ----------------------------------------------------------

void GridView::clickHeader(int column, ClickModifier modifier)
{
    // A click on a grouped column reverses that group's order instead of sorting.
    if (std::find(groups_.begin(), groups_.end(), column) != groups_.end()) {
        reverseGroupOrder(column);
        return;
    }
    ColumnState& c = columns_[column];
    auto inSort = std::find(sort_.begin(), sort_.end(), column);
    // Ctrl takes the column out of the sort; a plain click makes it the only sort column; any
    // other modifier adds it after the others. The direction goes from ascending to descending,
    // and from any other state to ascending.
    if (modifier == ClickModifier::Ctrl) {
        if (inSort == sort_.end()) return;
        c.sort = SortOrder::None;
        sort_.erase(inSort);
    } else {
        SortOrder next = c.sort == SortOrder::Ascending ? SortOrder::Descending : SortOrder::Ascending;
        if (modifier == ClickModifier::None) {
            for (int other : sort_)
                if (other != column) columns_[other].sort = SortOrder::None;
            sort_.assign(1, column);
        } else if (inSort == sort_.end()) {
            sort_.push_back(column);
        }
        c.sort = next;
    }
    rebuild();
    notify(LinesChanged | FocusChanged | ColumnsChanged);
}

void GridView::reverseGroupOrder(int column)
{
    if (std::find(groups_.begin(), groups_.end(), column) == groups_.end()) return;
    ColumnState& c = columns_[column];
    c.sort = c.sort == SortOrder::Descending ? SortOrder::Ascending : SortOrder::Descending;
    rebuild();
    notify(LinesChanged | FocusChanged | ColumnsChanged);
}

void GridView::groupBy(int column, int level)
{
    if (column < 0 || column >= columnCount()) return;
    auto g = std::find(groups_.begin(), groups_.end(), column);
    // A column that is already grouped moves to the new level; a new group column leaves the
    // header and the sort and gets ascending if it had no order.
    if (g != groups_.end()) {
        groups_.erase(g);
    } else {
        header_.erase(std::remove(header_.begin(), header_.end(), column), header_.end());
        sort_.erase(std::remove(sort_.begin(), sort_.end(), column), sort_.end());
        if (columns_[column].sort == SortOrder::None) columns_[column].sort = SortOrder::Ascending;
    }
    // The level is clamped after the removal, so it indexes the group list as it now stands.
    level = std::clamp(level, 0, static_cast<int>(groups_.size()));
    groups_.insert(groups_.begin() + level, column);
    expandedPaths_.clear();  // a new grouping shows its groups collapsed
    focusedGroup_.reset();
    layoutWidths();
    rebuild();
    notify(LinesChanged | FocusChanged | ColumnsChanged);
}

void GridView::ungroup(int column, int headerIndex)
{
    auto g = std::find(groups_.begin(), groups_.end(), column);
    if (g == groups_.end()) return;
    groups_.erase(g);
    // The index is clamped, so an index past the end appends.
    headerIndex = std::clamp(headerIndex, 0, static_cast<int>(header_.size()));
    header_.insert(header_.begin() + headerIndex, column);
    // The column keeps its sorting, now as the first sort column.
    sort_.insert(sort_.begin(), column);
    expandedPaths_.clear();
    focusedGroup_.reset();
    layoutWidths();
    rebuild();
    notify(LinesChanged | FocusChanged | ColumnsChanged);
}

void GridView::moveColumn(int column, int headerIndex)
{
    auto it = std::find(header_.begin(), header_.end(), column);
    // Only header columns move; grouped columns are not in the header.
    if (it == header_.end()) return;
    header_.erase(it);
    headerIndex = std::clamp(headerIndex, 0, static_cast<int>(header_.size()));
    header_.insert(header_.begin() + headerIndex, column);
    layoutWidths();
    notify(ColumnsChanged);
}

void GridView::setFilter(Filter filter)
{
    filter_ = std::move(filter);
    // The rebuild comes first so that focusShownRow sees the new order_.
    rebuild();
    // The commands act on the focused row: a row the filter hides leaves
    // them none, while the grid shows others.
    focusShownRow();
    notify(LinesChanged | FocusChanged);
}

// ---- Column widths --------------------------------------------------------

void GridView::setAvailableWidth(int width)
{
    if (width == availableWidth_) return;
    // A negative width counts as none, and with none the widths are the rounded weights.
    availableWidth_ = std::max(0, width);
    layoutWidths();
    notify(ColumnsChanged);
}

void GridView::layoutWidths()
{
    if (header_.empty()) return;
    std::vector<double> weights;
    for (int c : header_) weights.push_back(columns_[c].weight);
    if (availableWidth_ <= 0) {
        for (int c : header_) columns_[c].width = static_cast<int>(std::lround(columns_[c].weight));
        return;
    }
    std::vector<int> widths = distributeWidths(weights, availableWidth_, kMinColumnWidth);
    for (std::size_t i = 0; i < header_.size(); ++i) columns_[header_[i]].width = widths[i];
}

void GridView::resizeColumn(int column, int width)
{
    auto it = std::find(header_.begin(), header_.end(), column);
    // Needs at least two shown columns; when resizeWithin refuses, nothing changes.
    if (it == header_.end() || header_.size() < 2) return;
    std::vector<int> widths;
    for (int c : header_) widths.push_back(columns_[c].width);
    if (!resizeWithin(widths, static_cast<std::size_t>(it - header_.begin()), width, kMinColumnWidth)) return;
    // The widths as they stand are the proportions from now on.
    for (std::size_t i = 0; i < header_.size(); ++i) {
        columns_[header_[i]].width = widths[i];
        columns_[header_[i]].weight = widths[i];
    }
    notify(ColumnsChanged);
}

} // namespace platform::grid
