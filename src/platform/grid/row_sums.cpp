#include "platform/grid/row_sums.h"

#include <algorithm>

#include "platform/grid/group_tree.h"

namespace platform::grid {

void RowSums::update(const MemTable* table, std::vector<int> fields, const std::vector<RowId>& shown)
{
    // The rows taken before cover only as far as the rows shown then: a
    // view that shows more (a filter removed) takes them all again.
    const RowId last = shown.empty() ? 0 : *std::max_element(shown.begin(), shown.end());
    if (table && table->dataVersion() == version_ && fields == fields_ && !nulls_.empty() &&
        (shown.empty() || last < nulls_.size()))
        return;
    values_.clear();
    nulls_.clear();
    fields_ = std::move(fields);
    // Row by row in storage order: far quicker than in display order.
    if (!shown.empty()) {
        // Sized once, with room for the rows stored next: growing row by row
        // would copy the values again and again.
        const std::size_t rows = static_cast<std::size_t>(last) + 1;
        nulls_.reserve(rows + rows / 8 + 16);
        values_.reserve(nulls_.capacity() * fields_.size());
        nulls_.resize(rows);
        values_.resize(rows * fields_.size());
        for (RowId r = 0; r <= last; ++r)
            if (table->rowExists(r)) take(*table, r);
    }
    version_ = table ? table->dataVersion() : 0;
}

void RowSums::take(const MemTable& table, RowId row)
{
    const std::size_t stride = fields_.size();
    if (stride == 0) return;
    if (nulls_.size() <= row) {
        // Every row below the last taken one holds its values: the rows
        // between are taken too, never left as zeros a later view would add.
        const std::size_t from = nulls_.size();
        nulls_.resize(static_cast<std::size_t>(row) + 1);
        values_.resize(nulls_.size() * stride);
        for (std::size_t r = from; r < row; ++r)
            if (table.rowExists(static_cast<RowId>(r))) take(table, static_cast<RowId>(r));
    }
    std::uint8_t nulls = 0;
    for (std::size_t s = 0; s < stride; ++s) {
        int f = fields_[s];
        if (f < 0 || table.isNull(row, f)) {
            nulls |= static_cast<std::uint8_t>(1u << s);
            values_[row * stride + s] = 0;
        } else {
            values_[row * stride + s] = table.amountValue(row, f);
        }
    }
    nulls_[row] = nulls;
}

void RowSums::add(GroupNode& node, RowId row, int sign) const
{
    const std::size_t stride = fields_.size();
    for (std::size_t s = 0; s < stride; ++s) {
        if (nulls_[row] & (1u << s)) continue;
        node.sum[s] += sign * static_cast<long double>(values_[row * stride + s]);
        node.count[s] = sign > 0 ? node.count[s] + 1 : node.count[s] - 1;
    }
}

void RowSums::sumGroups(GroupNode& node, const std::vector<RowId>& order) const
{
    node.sum.fill(0);
    node.count.fill(0);
    if (node.children.empty()) {
        for (std::size_t i = node.begin; i < node.end; ++i) add(node, order[i], +1);
    } else {
        for (auto& child : node.children) {
            sumGroups(*child, order);
            for (int s = 0; s < GridView::kMaxSums; ++s) {
                node.sum[s] += child->sum[s];
                node.count[s] += child->count[s];
            }
        }
    }
}

} // namespace platform::grid
