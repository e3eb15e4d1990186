#pragma once
// Texts the table holds only approximately: the table's text columns are
// Windows-1252, and a register read from elsewhere (a server other clients
// write to) may hold characters that lack there. Whoever read such a text
// keeps its whole form and lends it to the table, so that what shows it (the
// grid, the report, the HTML page) shows it as it is, while the table and
// the data file keep their single-byte text with "?" in its place.
#include <string>

#include "platform/dataset/mem_table.h"

namespace platform {

class OriginalTexts {
public:
    virtual ~OriginalTexts() = default;
    // The whole text (UTF-8) of text `field` of stored `row`, or null when
    // the table's own text is the whole of it.
    virtual const std::string* original(RowId row, int field) const = 0;
};

// The text stored `row` shows in `field`, in UTF-8: the whole original
// where the table lends one, else the table's display text.
std::string displayTextUtf8(const MemTable& table, RowId row, int field, const RegionalSettings& rs);
// The whole original of `field` of stored `row`, or null.
const std::string* originalText(const MemTable& table, RowId row, int field);

} // namespace platform
