/*
 * Holds the server's texts by row and field, lending each one only while the table's Windows-1252
 * text is still its conversion; original() and all() share that check, and replaceRow clears a row
 * before adding its new texts.
 */
#include "data/server/pg_original_texts.h"

#include "data/scad_fields.h"
#include "platform/text/cp1252.h"

namespace pg {

const std::string* OriginalTextStore::original(platform::RowId row, int field) const
{
    if (texts_.empty()) return nullptr;
    const auto it = texts_.find(key(row, field));
    if (it == texts_.end() || !table_.rowExists(row)) return nullptr;
    // A text the table no longer holds as its conversion is not lent, but it stays stored until it
    // is forgotten.
    if (platform::utf8ToCp1252(it->second) != table_.textValue(row, field)) return nullptr;
    return &it->second;
}

std::vector<OriginalText> OriginalTextStore::all() const
{
    std::vector<OriginalText> out;
    for (const auto& [k, text] : texts_) {
        // The key puts the row above the low 8 bits, which hold the field: row 3, field 5 is
        // 0x305.
        const auto row = static_cast<platform::RowId>(k >> 8);
        const int field = static_cast<int>(k & 0xff);
        if (original(row, field)) out.push_back({row, field, text});
    }
    return out;
}

void OriginalTextStore::add(const OriginalText& text)
{
    // Fields outside the schedule's range are dropped, so the loop in forgetRow reaches every
    // field that is kept.
    if (text.row == platform::kNoRow || text.field < 0 || text.field >= scad::kFieldCount) return;
    texts_[key(text.row, text.field)] = text.text;
}

void OriginalTextStore::replaceRow(platform::RowId row, const std::vector<OriginalText>& texts)
{
    forgetRow(row);
    for (const OriginalText& text : texts) add({row, text.field, text.text});
}

void OriginalTextStore::forget(platform::RowId row, int field) { texts_.erase(key(row, field)); }

void OriginalTextStore::forgetRow(platform::RowId row)
{
    if (texts_.empty()) return;
    for (int f = 0; f < scad::kFieldCount; ++f) forget(row, f);
}

} // namespace pg
