/*
 * Keeps each group's sums and counts of up to four table fields, built bottom-up by sumGroups and
 * adjusted a row at a time by add. remember copies a row's values and null flags, so a later add
 * with sign -1 takes back exactly what was counted even after the table changed that row.
 * setFields drops the remembered row, since its values were taken for other fields.
 */
#include "platform/grid/row_sums.h"

#include "platform/grid/group_tree.h"

namespace platform::grid {

// values_ and the nulls_ bits are sized by kMaxFields, node sums by GridView::kMaxSums.
static_assert(RowSums::kMaxFields == GridView::kMaxSums);

void RowSums::setFields(std::vector<int> fields)
{
    fields_ = std::move(fields);
    row_ = kNoRow;
}

void RowSums::remember(const MemTable* table, RowId row)
{
    row_ = kNoRow;
    // A missing table, kNoRow or a row gone from the table leaves nothing remembered.
    if (!table || row == kNoRow || !table->rowExists(row)) return;
    nulls_ = 0;
    for (std::size_t s = 0; s < fields_.size(); ++s) {
        const int f = fields_[s];
        if (f < 0 || table->isNull(row, f)) {
            // A field of -1 counts as without a value, adding to neither sum nor count.
            nulls_ |= static_cast<std::uint8_t>(1u << s);
            values_[s] = 0;
        } else {
            values_[s] = table->amountValue(row, f);
        }
    }
    row_ = row;
}

void RowSums::add(const MemTable& table, GroupNode& node, RowId row, int sign) const
{
    // Only removal uses remembered values; adding reads the table as it is.
    const bool remembered = sign < 0 && remembers(row);
    for (std::size_t s = 0; s < fields_.size(); ++s) {
        const int f = fields_[s];
        if (remembered ? (nulls_ & (1u << s)) != 0 : f < 0 || table.isNull(row, f)) continue;
        const double v = remembered ? values_[s] : table.amountValue(row, f);
        node.sum[s] += sign * static_cast<long double>(v);
        node.count[s] = sign > 0 ? node.count[s] + 1 : node.count[s] - 1;
    }
}

void RowSums::sumGroups(const MemTable* table, GroupNode& node, const std::vector<RowId>& order) const
{
    node.sum.fill(0);
    node.count.fill(0);
    if (node.children.empty()) {
        if (!table) return;
        // Only groups without children read rows; without a table they stay at zero.
        for (std::size_t i = node.begin; i < node.end; ++i) add(*table, node, order[i], +1);
    } else {
        for (auto& child : node.children) {
            sumGroups(table, *child, order);
            // Parents add up their children's totals rather than reading rows again.
            for (int s = 0; s < GridView::kMaxSums; ++s) {
                node.sum[s] += child->sum[s];
                node.count[s] += child->count[s];
            }
        }
    }
}

} // namespace platform::grid
