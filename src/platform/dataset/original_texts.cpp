/*
 * Gives the UTF-8 text a table's text field shows: the whole original the table lends where there
 * is one, else the table's Windows-1252 display text, converted.
 */
#include "platform/dataset/original_texts.h"

#include "platform/text/cp1252.h"

namespace platform {

const std::string* originalText(const MemTable& table, RowId row, int field)
{
    const OriginalTexts* originals = table.originalTexts();
    // A field out of range or not of text type gives null without asking the originals.
    if (!originals || field < 0 || field >= table.fieldCount() || table.fieldDef(field).type != FieldType::Text)
        return nullptr;
    return originals->original(row, field);
}

std::string displayTextUtf8(const MemTable& table, RowId row, int field, const RegionalSettings& rs)
{
    if (const std::string* whole = originalText(table, row, field)) return *whole;
    std::string held;
    table.appendDisplayText(held, row, field, rs);
    return cp1252ToUtf8(held);
}

} // namespace platform
