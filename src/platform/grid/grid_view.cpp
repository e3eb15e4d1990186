#include "platform/grid/grid_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/grid/column_value_index.h"
#include "platform/grid/grid_texts.h"
#include "platform/regional/regional_settings.h"

namespace platform::grid {

// A group of rows, or the root that holds all shown rows. Its rows are the
// range [begin, end) of the display order; a group of the last level holds
// the rows directly, other groups hold sub-groups.
struct GridView::Node {
    Node* parent = nullptr;
    int level = -1;  // -1: the root
    std::size_t begin = 0;
    std::size_t end = 0;
    bool expanded = true;
    std::array<long double, kMaxSums> sum{};
    std::array<std::size_t, kMaxSums> count{};
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::size_t> prefix;  // lines of the content before each child
    std::size_t contentLines = 0;

    // Group row and footer, and the content when expanded.
    std::size_t lines() const { return level < 0 ? contentLines : 2 + (expanded ? contentLines : 0); }

    // The child whose range holds `index` (children are never empty).
    std::size_t childAt(std::size_t index) const
    {
        auto it = std::upper_bound(children.begin(), children.end(), index,
                                   [](std::size_t i, const std::unique_ptr<Node>& c) { return i < c->begin; });
        return static_cast<std::size_t>(it - children.begin()) - 1;
    }
};

int Value::compare(const Value& a, const Value& b)
{
    if (a.null || b.null) return (a.null ? 0 : 1) - (b.null ? 0 : 1);
    if (a.number != b.number) return a.number < b.number ? -1 : 1;
    int c = std::string_view(a.text).compare(b.text);  // by character code
    return (c > 0) - (c < 0);
}

bool ValueLess::operator()(const std::vector<Value>& a, const std::vector<Value>& b) const
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        int c = Value::compare(a[i], b[i]);
        if (c != 0) return c < 0;
    }
    return a.size() < b.size();
}

namespace {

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

GridView::GridView(DataSource& source, std::vector<ColumnDef> columns, std::vector<CellStyle> styles)
    : source_(source), styles_(std::move(styles)), root_(std::make_unique<Node>())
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
    if (changed) changed(changes);
}

// ---- Following the table --------------------------------------------------

std::shared_ptr<const ColumnValueIndex> GridView::valueIndex(int field) const
{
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
    if (const MemTable* t = table(); t && (rowChange || change.kind == ChangeKind::Reset)) {
        for (ValueIndex& v : valueIndexes_) {
            if (!v.index) continue;
            // A change the index was not told of (while the table or the data
            // source kept quiet) leaves it stale: it is sorted again when asked.
            if (!rowChange || t->dataVersion() != v.version + 1) {
                v.index.reset();
                continue;
            }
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
        removeRow(change.row);
        insertRow(change.row);
        notify(LinesChanged | FocusChanged);
        break;
    case ChangeKind::RowDeleted:
        removeRow(change.row);
        notify(LinesChanged | FocusChanged);
        break;
    case ChangeKind::CurrentChanged:
        focusedGroup_.reset();
        notify(FocusChanged);
        break;
    case ChangeKind::StateChanged:
        // A row being inserted shows as a line of its own, at the end.
        notify(LinesChanged | FocusChanged);
        break;
    case ChangeKind::PendingChanged:
        // A row being entered or modified shows what is typed.
        notify(LinesChanged);
        break;
    }
}

void GridView::buildKeys()
{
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
    return threeWay(table()->positionOf(a), table()->positionOf(b));
}

// ---- Full rebuild ---------------------------------------------------------

namespace {

// A sort key taken out of the table once as one unsigned number per row
// whose order is the key's order (no value lowest), so that sorting and
// grouping a million rows compare plain integers.
std::vector<std::uint64_t> rankColumn(const MemTable& t, const std::vector<RowId>& rows, int field, FieldType type,
                                      bool descending, const ColumnValueIndex* textIndex)
{
    const std::size_t n = rows.size();
    std::vector<std::uint64_t> ranks(n, 0);
    if (field >= 0) {
        switch (type) {
        case FieldType::Date:
            for (std::size_t i = 0; i < n; ++i)
                if (!t.isNull(rows[i], field))
                    ranks[i] = static_cast<std::uint64_t>(std::int64_t{t.dateValue(rows[i], field)} + (std::int64_t{1} << 32));
            break;
        case FieldType::Amount:
            for (std::size_t i = 0; i < n; ++i) {
                if (t.isNull(rows[i], field)) continue;
                double v = t.amountValue(rows[i], field);
                if (v == 0) v = 0;  // -0 equals 0
                std::uint64_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
                ranks[i] = bits == 0 ? 1 : bits;  // 0 stays "no value"
            }
            break;
        case FieldType::Text:
            // The rows' ranks among the field's distinct texts, from the index kept for it.
            if (textIndex) textIndex->rankRows(rows, ranks);
            break;
        }
    }
    if (descending)
        for (std::uint64_t& r : ranks) r = ~r;
    return ranks;
}

} // namespace

void GridView::rebuild()
{
    for (ColumnState& c : columns_) {
        c.field = -1;
        if (const MemTable* t = table()) {
            c.field = t->findFieldIndex(c.def.fieldName);
            if (c.field >= 0) c.type = t->fieldDef(c.field).type;
        }
    }
    buildKeys();

    order_.clear();
    root_ = std::make_unique<Node>();
    std::vector<std::vector<std::uint64_t>> ranks;
    const MemTable* t = table();
    if (t && t->isOpen()) {
        const std::size_t n = t->recordCount();
        order_.reserve(n);
        for (std::size_t p = 0; p < n; ++p) {
            RowId r = t->rowAt(p);
            if (!filter_ || filter_(*t, r)) order_.push_back(r);
        }
        if (!keys_.empty() && !order_.empty()) {
            for (const Key& key : keys_) {
                const auto index = key.type == FieldType::Text ? valueIndex(key.field) : nullptr;
                ranks.push_back(rankColumn(*t, order_, key.field, key.type, key.descending, index.get()));
            }
            // The first two keys travel with the entries; ties on them go to
            // the others, then to the table's order (the entry's index).
            struct Entry {
                std::uint64_t k0, k1;
                std::uint32_t index;
            };
            std::vector<Entry> entries(order_.size());
            for (std::size_t i = 0; i < entries.size(); ++i)
                entries[i] = {ranks[0][i], ranks.size() > 1 ? ranks[1][i] : 0, static_cast<std::uint32_t>(i)};
            std::sort(entries.begin(), entries.end(), [&ranks](const Entry& a, const Entry& b) {
                if (a.k0 != b.k0) return a.k0 < b.k0;
                if (a.k1 != b.k1) return a.k1 < b.k1;
                for (std::size_t k = 2; k < ranks.size(); ++k)
                    if (ranks[k][a.index] != ranks[k][b.index]) return ranks[k][a.index] < ranks[k][b.index];
                return a.index < b.index;
            });
            std::vector<RowId> sorted(order_.size());
            for (std::size_t i = 0; i < entries.size(); ++i) sorted[i] = order_[entries[i].index];
            order_.swap(sorted);
            // The group keys in display order, for finding the group limits.
            ranks.resize(groups_.size());
            for (auto& column : ranks) {
                std::vector<std::uint64_t> inOrder(entries.size());
                for (std::size_t i = 0; i < entries.size(); ++i) inOrder[i] = column[entries[i].index];
                column.swap(inOrder);
            }
        }
    }
    // Row by row in storage order: far quicker than in display order. Taken
    // again only when the rows or the summed fields changed since.
    std::vector<int> sumFields;
    for (int c : sumColumns_) sumFields.push_back(columns_[static_cast<std::size_t>(c)].field);
    if (!t || t->dataVersion() != rowSumsVersion_ || sumFields != rowSumsFields_ || rowSumNulls_.empty()) {
        rowSums_.clear();
        rowSumNulls_.clear();
        if (!order_.empty()) {
            const RowId last = *std::max_element(order_.begin(), order_.end());
            for (RowId r = 0; r <= last; ++r)
                if (t->rowExists(r)) cacheSums(r);
        }
        rowSumsVersion_ = t ? t->dataVersion() : 0;
        rowSumsFields_ = sumFields;
    }

    root_->end = order_.size();
    if (!groups_.empty() && !order_.empty()) buildGroups(*root_, 0, ranks);
    computeSums(*root_);
    std::vector<Value> path;
    restoreExpanded(*root_, path);
    if (focusedGroup_ && !findGroup(*focusedGroup_)) focusedGroup_.reset();
    focusCache_ = kNoPosition;
}

void GridView::buildGroups(Node& node, int level, const std::vector<std::vector<std::uint64_t>>& ranks)
{
    const std::vector<std::uint64_t>& key = ranks[static_cast<std::size_t>(level)];
    std::size_t start = node.begin;
    for (std::size_t i = node.begin; i < node.end; ++i) {
        if (i + 1 == node.end || key[i] != key[i + 1]) {
            auto child = std::make_unique<Node>();
            child->parent = &node;
            child->level = level;
            child->begin = start;
            child->end = i + 1;
            child->expanded = false;
            if (level + 1 < static_cast<int>(groups_.size())) buildGroups(*child, level + 1, ranks);
            node.children.push_back(std::move(child));
            start = i + 1;
        }
    }
}

void GridView::computeSums(Node& node)
{
    node.sum.fill(0);
    node.count.fill(0);
    if (node.children.empty()) {
        for (std::size_t i = node.begin; i < node.end; ++i) addSums(node, order_[i], +1);
    } else {
        for (auto& child : node.children) {
            computeSums(*child);
            for (int s = 0; s < kMaxSums; ++s) {
                node.sum[s] += child->sum[s];
                node.count[s] += child->count[s];
            }
        }
    }
}

void GridView::restoreExpanded(Node& node, std::vector<Value>& path)
{
    for (auto& child : node.children) {
        path.push_back(valueOf(order_[child->begin], keys_[child->level].field));
        child->expanded = expandedPaths_.count(path) != 0;
        restoreExpanded(*child, path);
        path.pop_back();
    }
    updateLines(node);
}

void GridView::updateLines(Node& node) const
{
    if (node.children.empty()) {
        node.prefix.clear();
        node.contentLines = node.end - node.begin;
        return;
    }
    node.prefix.resize(node.children.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        node.prefix[i] = total;
        total += node.children[i]->lines();
    }
    node.contentLines = total;
}

void GridView::updatePathLines(Node* node) const
{
    for (; node; node = node->parent) updateLines(*node);
}

// ---- Sums -----------------------------------------------------------------

void GridView::cacheSums(RowId row)
{
    const std::size_t stride = sumColumns_.size();
    if (stride == 0) return;
    if (rowSumNulls_.size() <= row) {
        rowSumNulls_.resize(std::max<std::size_t>(row + 1, rowSumNulls_.size() * 3 / 2));
        rowSums_.resize(rowSumNulls_.size() * stride);
    }
    const MemTable* t = table();
    std::uint8_t nulls = 0;
    for (std::size_t s = 0; s < stride; ++s) {
        int f = columns_[sumColumns_[s]].field;
        if (f < 0 || t->isNull(row, f)) {
            nulls |= static_cast<std::uint8_t>(1u << s);
            rowSums_[row * stride + s] = 0;
        } else {
            rowSums_[row * stride + s] = t->amountValue(row, f);
        }
    }
    rowSumNulls_[row] = nulls;
}

void GridView::addSums(Node& node, RowId row, int sign) const
{
    const std::size_t stride = sumColumns_.size();
    for (std::size_t s = 0; s < stride; ++s) {
        if (rowSumNulls_[row] & (1u << s)) continue;
        node.sum[s] += sign * static_cast<long double>(rowSums_[row * stride + s]);
        node.count[s] = sign > 0 ? node.count[s] + 1 : node.count[s] - 1;
    }
}

std::string GridView::sumText(const Node& node, int column) const
{
    auto it = std::find(sumColumns_.begin(), sumColumns_.end(), column);
    if (it == sumColumns_.end()) return {};
    std::size_t s = static_cast<std::size_t>(it - sumColumns_.begin());
    if (node.count[s] == 0) return {};
    return formatAmount(static_cast<double>(node.sum[s]), currentRegional());
}

// ---- Answering one row ----------------------------------------------------

std::size_t GridView::insertionIndex(RowId row) const
{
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
    if (!t || !t->rowExists(row)) return;
    if (filter_ && !filter_(*t, row)) return;

    // The groups of the new row, level by level, created when new.
    std::vector<Node*> path{root_.get()};
    const std::size_t k = insertionIndex(row);
    std::vector<Value> values;
    for (int level = 0; level < static_cast<int>(groups_.size()); ++level) {
        Node* node = path.back();
        const Key& key = keys_[level];
        auto it = std::lower_bound(node->children.begin(), node->children.end(), row,
                                   [&](const std::unique_ptr<Node>& c, RowId r) {
                                       return compareKey(order_[c->begin], r, key) < 0;
                                   });
        values.push_back(valueOf(row, key.field));
        if (it != node->children.end() && compareKey(order_[(*it)->begin], row, key) == 0) {
            path.push_back(it->get());
            continue;
        }
        auto child = std::make_unique<Node>();
        child->parent = node;
        child->level = level;
        child->begin = k;
        child->end = k;
        child->expanded = expandedPaths_.count(values) != 0;
        Node* created = child.get();
        node->children.insert(it, std::move(child));
        path.push_back(created);
    }

    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(k), row);
    shiftRanges(*root_, path, k, +1);
    cacheSums(row);
    for (Node* node : path) addSums(*node, row, +1);
    updatePathLines(path.back());
    focusCache_ = kNoPosition;
}

// Moves the ranges behind index k by `delta` and widens or narrows the
// groups on the path of the row at k.
void GridView::shiftRanges(Node& node, const std::vector<Node*>& path, std::size_t k, int delta)
{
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

bool GridView::removeRow(RowId row)
{
    auto it = std::find(order_.begin(), order_.end(), row);
    if (it == order_.end()) return false;
    const std::size_t k = static_cast<std::size_t>(it - order_.begin());

    std::vector<Node*> path{root_.get()};
    while (!path.back()->children.empty()) {
        Node* node = path.back();
        path.push_back(node->children[node->childAt(k)].get());
    }
    for (Node* node : path) addSums(*node, row, -1);
    order_.erase(it);
    shiftRanges(*root_, path, k, -1);

    // Groups left without rows go, innermost first.
    Node* lowest = path.front();
    for (std::size_t i = path.size() - 1; i > 0; --i) {
        Node* node = path[i];
        if (node->begin != node->end) {
            lowest = node;
            break;
        }
        auto& siblings = node->parent->children;
        siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                    [node](const std::unique_ptr<Node>& c) { return c.get() == node; }));
    }
    updatePathLines(lowest);
    focusCache_ = kNoPosition;
    return true;
}

// ---- Displayed lines ------------------------------------------------------

bool GridView::insertPending() const
{
    const MemTable* t = table();
    return t && t->isOpen() && t->state() == TableState::Insert;
}

std::size_t GridView::lineCount() const { return root_->lines() + (insertPending() ? 1 : 0); }

Line GridView::line(std::size_t index) const
{
    const Node* node = root_.get();
    if (index == root_->lines() && insertPending())
        return {LineKind::Data, static_cast<int>(groups_.size()), kNoRow, nullptr};
    std::size_t off = index;
    const int levels = static_cast<int>(groups_.size());
    while (!node->children.empty()) {
        auto pit = std::upper_bound(node->prefix.begin(), node->prefix.end(), off);
        std::size_t j = static_cast<std::size_t>(pit - node->prefix.begin()) - 1;
        const Node* child = node->children[j].get();
        off -= node->prefix[j];
        if (off == 0) return {LineKind::Group, child->level, kNoRow, child};
        if (off == child->lines() - 1) return {LineKind::GroupFooter, child->level, kNoRow, child};
        off -= 1;
        node = child;
    }
    return {LineKind::Data, levels, order_[node->begin + off], nullptr};
}

bool GridView::expanded(const Line& groupLine) const
{
    return groupLine.group && static_cast<const Node*>(groupLine.group)->expanded;
}

void GridView::setExpanded(std::size_t groupLineIndex, bool expand)
{
    if (groupLineIndex >= lineCount()) return;
    Line l = line(groupLineIndex);
    if (l.kind != LineKind::Group) return;
    Node* node = const_cast<Node*>(static_cast<const Node*>(l.group));
    if (node->expanded == expand) return;
    node->expanded = expand;
    if (expand) expandedPaths_.insert(pathOf(node));
    else expandedPaths_.erase(pathOf(node));
    updatePathLines(node->parent);
    notify(LinesChanged | FocusChanged);
}

void GridView::expandAll()
{
    std::vector<Value> path;
    std::function<void(Node&)> walk = [&](Node& node) {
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
    expandedPaths_.clear();
    std::vector<Value> path;
    restoreExpanded(*root_, path);
    notify(LinesChanged | FocusChanged);
}

std::vector<Value> GridView::pathOf(const Node* node) const
{
    std::vector<Value> path;
    for (; node && node->level >= 0; node = node->parent)
        path.push_back(valueOf(order_[node->begin], keys_[node->level].field));
    std::reverse(path.begin(), path.end());
    return path;
}

const GridView::Node* GridView::findGroup(const std::vector<Value>& path) const
{
    const Node* node = root_.get();
    for (std::size_t level = 0; level < path.size(); ++level) {
        if (level >= groups_.size()) return nullptr;
        const Key& key = keys_[level];
        auto it = std::lower_bound(node->children.begin(), node->children.end(), path[level],
                                   [&](const std::unique_ptr<Node>& c, const Value& v) {
                                       int cmp = Value::compare(valueOf(order_[c->begin], key.field), v);
                                       return (key.descending ? -cmp : cmp) < 0;
                                   });
        if (it == node->children.end() || !(valueOf(order_[(*it)->begin], key.field) == path[level])) return nullptr;
        node = it->get();
    }
    return node == root_.get() ? nullptr : node;
}

// The line of a group row; a group inside a collapsed group shows as the
// outermost collapsed one.
std::size_t GridView::lineOfNode(const Node* node) const
{
    std::vector<const Node*> chain;
    for (const Node* n = node; n->level >= 0; n = n->parent) chain.push_back(n);
    std::reverse(chain.begin(), chain.end());
    std::size_t line = 0;
    const Node* parent = root_.get();
    for (const Node* n : chain) {
        std::size_t j = parent->childAt(n->begin);
        line += parent->prefix[j];
        if (!n->expanded || n == node) return line;
        line += 1;
        parent = n;
    }
    return line;
}

// The line of the row at display index k, or of the outermost collapsed
// group that hides it.
std::size_t GridView::lineOfIndex(std::size_t k) const
{
    std::size_t line = 0;
    const Node* node = root_.get();
    while (!node->children.empty()) {
        std::size_t j = node->childAt(k);
        line += node->prefix[j];
        const Node* child = node->children[j].get();
        if (!child->expanded) return line;
        line += 1;
        node = child;
    }
    return line + (k - node->begin);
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
    if (row == kNoRow) return {};
    std::string out;
    t->appendDisplayText(out, row, f, currentRegional());
    return out;
}

std::string GridView::groupText(const Line& groupLine) const
{
    const Node* node = static_cast<const Node*>(groupLine.group);
    if (!node) return {};
    int column = groups_[node->level];
    return formatTwo(kGroupRowFormat, columns_[column].def.caption, cellText(order_[node->begin], column));
}

std::string GridView::groupFooterText(const Line& footerLine, int column) const
{
    const Node* node = static_cast<const Node*>(footerLine.group);
    if (!node || !columns_[groups_[node->level]].def.linkedToGroupSums) return {};
    return sumText(*node, column);
}

std::string GridView::footerText(int column) const { return sumText(*root_, column); }

std::string GridView::copyText() const
{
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
    if (insertPending()) return root_->lines();
    if (focusedGroup_) {
        if (const Node* node = findGroup(*focusedGroup_)) return lineOfNode(node);
    }
    const MemTable* t = table();
    if (!t || order_.empty()) return kNoPosition;
    RowId current = t->currentRow();
    if (current == kNoRow) return kNoPosition;
    if (focusCache_ >= order_.size() || order_[focusCache_] != current) {
        auto it = std::find(order_.begin(), order_.end(), current);
        if (it == order_.end()) return kNoPosition;
        focusCache_ = static_cast<std::size_t>(it - order_.begin());
    }
    return lineOfIndex(focusCache_);
}

void GridView::focusLine(std::size_t index)
{
    if (index >= lineCount()) return;
    Line l = line(index);
    if (l.kind == LineKind::GroupFooter) return;
    if (l.kind == LineKind::Group) {
        focusedGroup_ = pathOf(static_cast<const Node*>(l.group));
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
    if (focusCache_ < order_.size() && order_[focusCache_] == current) return current;
    auto it = std::find(order_.begin(), order_.end(), current);
    if (it == order_.end()) return kNoRow;
    focusCache_ = static_cast<std::size_t>(it - order_.begin());
    return current;
}

void GridView::deleteFocused()
{
    MemTable* t = source_.dataSet();
    if (!t || !t->isOpen() || t->recordCount() == 0) return;
    std::size_t fl = focusedLine();
    if (fl == kNoPosition) return;
    Line l = line(fl);
    if (l.kind == LineKind::Data) {
        deleteRow(l.row);
        return;
    }
    if (l.kind != LineKind::Group) return;
    const Node* node = static_cast<const Node*>(l.group);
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
    if (!single) t->disableControls();
    try {
        for (RowId r : rows) {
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
        const RowId next = order_[std::min(displayIndex, order_.size() - 1)];
        if (t->currentRow() != next) t->moveToRow(next);
    }
}

// ---- Arrangement ----------------------------------------------------------

void GridView::clickHeader(int column, ClickModifier modifier)
{
    if (std::find(groups_.begin(), groups_.end(), column) != groups_.end()) {
        reverseGroupOrder(column);
        return;
    }
    ColumnState& c = columns_[column];
    auto inSort = std::find(sort_.begin(), sort_.end(), column);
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
    if (g != groups_.end()) {
        groups_.erase(g);
    } else {
        header_.erase(std::remove(header_.begin(), header_.end(), column), header_.end());
        sort_.erase(std::remove(sort_.begin(), sort_.end(), column), sort_.end());
        if (columns_[column].sort == SortOrder::None) columns_[column].sort = SortOrder::Ascending;
    }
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
    rebuild();
    notify(LinesChanged | FocusChanged);
}

// ---- Column widths --------------------------------------------------------

void GridView::setAvailableWidth(int width)
{
    if (width == availableWidth_) return;
    availableWidth_ = std::max(0, width);
    layoutWidths();
    notify(ColumnsChanged);
}

namespace {

// Splits `total` pixels over columns in proportion to their weights, each
// at least `minimum` wide while the total allows it, rounded at the running
// edge so that the widths add up to the total exactly.
std::vector<int> distribute(const std::vector<double>& weights, int total, int minimum)
{
    const std::size_t n = weights.size();
    std::vector<int> widths(n, 0);
    if (n == 0) return widths;
    std::vector<bool> pinned(n, false);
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
            int next = free > 0 ? static_cast<int>(std::lround(run * room / free)) : room;
            widths[i] = next - edge;
            edge = next;
            if (widths[i] < minimum) {
                pinned[i] = true;
                again = true;
            }
        }
        if (!again) return widths;
    }
}

} // namespace

void GridView::layoutWidths()
{
    if (header_.empty()) return;
    std::vector<double> weights;
    for (int c : header_) weights.push_back(columns_[c].weight);
    if (availableWidth_ <= 0) {
        for (int c : header_) columns_[c].width = static_cast<int>(std::lround(columns_[c].weight));
        return;
    }
    std::vector<int> widths = distribute(weights, availableWidth_, kMinColumnWidth);
    for (std::size_t i = 0; i < header_.size(); ++i) columns_[header_[i]].width = widths[i];
}

void GridView::resizeColumn(int column, int width)
{
    auto it = std::find(header_.begin(), header_.end(), column);
    if (it == header_.end() || header_.size() < 2) return;
    const std::size_t idx = static_cast<std::size_t>(it - header_.begin());
    // The columns behind take up the difference; behind the last column,
    // the ones before it.
    std::vector<int> others;
    if (idx + 1 < header_.size()) others.assign(header_.begin() + static_cast<std::ptrdiff_t>(idx) + 1, header_.end());
    else others.assign(header_.begin(), header_.begin() + static_cast<std::ptrdiff_t>(idx));
    int room = 0;
    std::vector<double> weights;
    for (int c : others) {
        room += columns_[c].width;
        weights.push_back(columns_[c].width);
    }
    room += columns_[column].width;
    const int maxWidth = room - kMinColumnWidth * static_cast<int>(others.size());
    width = std::max(kMinColumnWidth, std::min(width, maxWidth));
    if (width > maxWidth) return;  // no room to give
    std::vector<int> widths = distribute(weights, room - width, kMinColumnWidth);
    for (std::size_t i = 0; i < others.size(); ++i) columns_[others[i]].width = widths[i];
    columns_[column].width = width;
    // The widths as they stand are the proportions from now on.
    for (int c : header_) columns_[c].weight = columns_[c].width;
    notify(ColumnsChanged);
}

} // namespace platform::grid
