/*
 * Keeps a table's rows as parallel columns grouped by type. The constructor gives each field a
 * slot among the date, amount or text columns, and appendRow grows every column by one. loadRow
 * and storeRow copy a whole row, by field index, between those columns and a RowValues. Text
 * columns only ever append to their arena, so a changed text leaves its old bytes unused until
 * clear. reserve sizes every column ahead of a bulk load, and layOut then permutes the rows into
 * table order.
 */
#include "platform/dataset/column_store.h"

#include <algorithm>
#include <type_traits>

#include "platform/files/error.h"

namespace platform {

ColumnStore::ColumnStore(std::vector<FieldDef> fieldDefs)
{
    // Each row's null flags live in one 64-bit word, one bit per field, so a 65th field would have
    // no bit.
    if (fieldDefs.size() > 64) throw Error("Too many fields");
    fields = std::move(fieldDefs);
    for (const FieldDef& f : fields) {
        switch (f.type) {
        case FieldType::Date:
            // column[f] counts within the field's own type. For example, fields typed Date, Text,
            // Date map to 0, 0 and 1.
            column.push_back(static_cast<int>(dateCols.size()));
            dateCols.emplace_back();
            break;
        case FieldType::Amount:
            column.push_back(static_cast<int>(amountCols.size()));
            amountCols.emplace_back();
            break;
        case FieldType::Text:
            column.push_back(static_cast<int>(textCols.size()));
            textCols.emplace_back();
            break;
        }
    }
}

void ColumnStore::clear()
{
    recIds = {};
    nulls = {};
    for (auto& c : dateCols) c = {};
    for (auto& c : amountCols) c = {};
    for (auto& c : textCols) c = {};
    maxRecId = 0;
}

RowId ColumnStore::appendRow(std::int32_t recId)
{
    const RowId row = static_cast<RowId>(recIds.size());
    recIds.push_back(recId);
    // A new row starts with every null bit set, so each field reads as null until storeRow writes
    // it. The zeros and empty text slots are placeholders only.
    nulls.push_back(~0ull);
    for (auto& c : dateCols) c.push_back(0);
    for (auto& c : amountCols) c.push_back(0.0);
    for (auto& c : textCols) {
        c.offset.push_back(0);
        c.length.push_back(0);
    }
    return row;
}

void ColumnStore::loadRow(RowId row, RowValues& values) const
{
    values.nulls = nulls[row];
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const std::size_t c = static_cast<std::size_t>(column[f]);
        switch (fields[f].type) {
        case FieldType::Date: values.dates[f] = dateCols[c][row]; break;
        case FieldType::Amount: values.amounts[f] = amountCols[c][row]; break;
        case FieldType::Text: {
            const TextColumn& tc = textCols[c];
            // A text is a slice of the arena. A null or empty text has length 0, so it loads as an
            // empty string.
            values.texts[f].assign(tc.arena.data() + tc.offset[row], tc.length[row]);
            break;
        }
        }
    }
}

void ColumnStore::storeRow(RowId row, const RowValues& values)
{
    nulls[row] = values.nulls;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const std::size_t c = static_cast<std::size_t>(column[f]);
        const bool isNull = values.nulls & (1ull << f);
        switch (fields[f].type) {
        // A null cell stores 0, so no stale value remains behind a set null bit.
        case FieldType::Date: dateCols[c][row] = isNull ? 0 : values.dates[f]; break;
        case FieldType::Amount: amountCols[c][row] = isNull ? 0.0 : values.amounts[f]; break;
        case FieldType::Text: {
            TextColumn& tc = textCols[c];
            const std::string& t = values.texts[f];
            // A null or empty text uses no arena bytes, and an unchanged text keeps its slice. Any
            // other text is appended at the arena's end; its old bytes stay in the arena
            // unreferenced.
            if (isNull || t.empty()) {
                tc.offset[row] = 0;
                tc.length[row] = 0;
            } else if (tc.length[row] == t.size()
                       && tc.arena.compare(tc.offset[row], t.size(), t) == 0) {
                // unchanged: keep its place in the arena
            } else {
                tc.offset[row] = static_cast<std::uint32_t>(tc.arena.size());
                // The offset and length are narrowed to the 32-bit and 16-bit element types of
                // their columns.
                tc.length[row] = static_cast<std::uint16_t>(t.size());
                tc.arena.append(t);
            }
            break;
        }
        }
    }
}

void ColumnStore::reserve(std::size_t rows, std::size_t expected)
{
    // Reserves capacity and also tells the memory layer how far a load is expected to fill it, as
    // an estimate rather than an exact count.
    const auto room = [&](auto& values, std::size_t n, std::size_t filled) {
        values.reserve(n);
        expectFilledTo(values, filled, Filling::Estimated);
    };
    room(recIds, rows, expected);
    room(nulls, rows, expected);
    for (auto& c : dateCols) room(c, rows, expected);
    for (auto& c : amountCols) room(c, rows, expected);
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (fields[f].type != FieldType::Text) continue;
        TextColumn& c = textCols[static_cast<std::size_t>(column[f])];
        room(c.offset, rows, expected);
        room(c.length, rows, expected);
        // The texts' bytes so far tell how many the expected rows hold.
        const std::size_t width = fields[f].width > 0 ? static_cast<std::size_t>(fields[f].width) : 64;
        const std::size_t perRow = c.offset.empty() ? width : c.arena.size() / c.offset.size();
        // std::max ensures that an arena which already has more capacity than rows × width is not
        // reserved smaller.
        room(c.arena, std::max(c.arena.capacity(), rows * width), expected * perRow);
    }
}

void ColumnStore::layOut(const RowOrder& order, std::size_t room)
{
    // Each column is rebuilt in the new order and swapped in. The rebuilt column has room for
    // `room` rows but is filled to order.size().
    auto permute = [&](auto& values) {
        std::remove_reference_t<decltype(values)> sorted;
        sorted.reserve(room);
        expectFilledTo(sorted, order.size());
        for (RowId r : order) sorted.push_back(values[r]);
        values.swap(sorted);
    };
    permute(recIds);
    permute(nulls);
    for (auto& c : dateCols) permute(c);
    for (auto& c : amountCols) permute(c);
    // Only offsets and lengths are permuted. Each moved slice still names the same arena bytes, so
    // the texts themselves are not copied.
    for (auto& c : textCols) {
        permute(c.offset);
        permute(c.length);
    }
}

} // namespace platform
