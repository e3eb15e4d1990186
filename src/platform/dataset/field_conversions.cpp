/*
 * Implements Field as a view of one field of the table's current row. While the table is inserting
 * or editing, reads and writes use the pending row; otherwise reads come from the stored current
 * row. Each getter converts from the field's own type: an amount read as a date is floored, and a
 * text is parsed, reading 0 when parsing fails. setAsString is the only setter here that checks
 * the editing state.
 */
#include "platform/dataset/mem_table.h"

#include <cmath>

#include "platform/dataset/table_messages.h"
#include "platform/files/error.h"
#include "platform/text/cp1252.h"

namespace platform {

// A field of the current row, read and set as an amount, a date or a text
// whatever its own type.

const std::string& Field::name() const { return table_->fieldDef(index_).name; }
FieldType Field::type() const { return table_->fieldDef(index_).type; }
int Field::width() const { return table_->fieldDef(index_).width; }

namespace {

// In Insert and Edit the pending row, not the stored row, holds the field's current value.
bool editing(const MemTable& t)
{
    return t.state() == TableState::Insert || t.state() == TableState::Edit;
}

} // namespace

bool Field::isNull() const
{
    if (editing(*table_)) return table_->pendingIsNull(index_);
    const RowId row = table_->currentRow();
    // Outside editing, a table with no current row reads as null, so the getters return 0 or empty
    // without reading a row.
    return row == kNoRow || table_->isNull(row, index_);
}

void Field::clear() { table_->setPendingNull(index_); }

double Field::asAmount() const
{
    // A null reads as 0 whatever the field's type.
    if (isNull()) return 0;
    const bool pend = editing(*table_);
    const RowId row = table_->currentRow();
    switch (type()) {
    case FieldType::Amount: return pend ? table_->pendingAmount(index_) : table_->amountValue(row, index_);
    case FieldType::Date: return pend ? table_->pendingDate(index_) : table_->dateValue(row, index_);
    case FieldType::Text: {
        const std::string_view t = pend ? table_->pendingText(index_) : table_->textValue(row, index_);
        // A text that does not parse as an amount reads as 0; no error is raised.
        return parseAmount(t).value_or(0.0);
    }
    }
    return 0;
}

void Field::setAsAmount(double value)
{
    switch (type()) {
    case FieldType::Amount: table_->setPendingAmount(index_, value); break;
    // A date keeps whole numbers only: 12.7 becomes 12, and -0.5 becomes -1.
    case FieldType::Date: table_->setPendingDate(index_, static_cast<Date>(std::floor(value))); break;
    case FieldType::Text: table_->setPendingText(index_, formatGeneral(value)); break;
    }
}

Date Field::asDate() const
{
    if (isNull()) return 0;
    const bool pend = editing(*table_);
    const RowId row = table_->currentRow();
    switch (type()) {
    case FieldType::Date: return pend ? table_->pendingDate(index_) : table_->dateValue(row, index_);
    case FieldType::Amount:
        // The amount is floored in the same way, for example 45000.9 becomes 45000.
        return static_cast<Date>(std::floor(pend ? table_->pendingAmount(index_) : table_->amountValue(row, index_)));
    case FieldType::Text: {
        const std::string_view t = pend ? table_->pendingText(index_) : table_->textValue(row, index_);
        return parseDate(t).value_or(0);
    }
    }
    return 0;
}

void Field::setAsDate(Date value)
{
    switch (type()) {
    case FieldType::Date: table_->setPendingDate(index_, value); break;
    // A date stored in an amount field keeps its number unchanged.
    case FieldType::Amount: table_->setPendingAmount(index_, value); break;
    case FieldType::Text: table_->setPendingText(index_, formatDate(value)); break;
    }
}

std::string Field::asString() const
{
    if (isNull()) return {};
    switch (type()) {
    case FieldType::Text:
        // A text is returned as its bytes stand, pending or stored. Dates and amounts go through
        // asDate or asAmount and are then formatted.
        return std::string(editing(*table_) ? table_->pendingText(index_)
                                            : table_->textValue(table_->currentRow(), index_));
    case FieldType::Date: return formatDate(asDate());
    case FieldType::Amount: return formatGeneral(asAmount());
    }
    return {};
}

void Field::setAsString(std::string_view text)
{
    // Outside Insert and Edit this throws, unlike the other setters here.
    if (!editing(*table_)) throw Error(kNotEditing);
    switch (type()) {
    case FieldType::Text:
        table_->setPendingText(index_, text);
        return;
    case FieldType::Date: {
        // An empty text clears a date or amount field to null instead of failing to parse.
        if (text.empty()) { table_->setPendingNull(index_); return; }
        const auto d = parseDate(text);
        // The rejected text is converted from Windows-1252 to UTF-8 by cp1252HeadToUtf8 for the
        // message.
        if (!d) throw Error("'" + cp1252HeadToUtf8(text) + "' is not a valid date");
        table_->setPendingDate(index_, *d);
        return;
    }
    case FieldType::Amount: {
        if (text.empty()) { table_->setPendingNull(index_); return; }
        const auto v = parseAmount(text);
        if (!v)
            throw Error("'" + cp1252HeadToUtf8(text) + "' is not a valid floating point value for field '"
                        + name() + "'");
        table_->setPendingAmount(index_, *v);
        return;
    }
    }
}

// This differs from asString only for amounts, which use formatAmount instead of formatGeneral.
std::string Field::displayText() const
{
    if (isNull()) return {};
    switch (type()) {
    case FieldType::Text: return asString();
    case FieldType::Date: return formatDate(asDate());
    case FieldType::Amount: return formatAmount(asAmount());
    }
    return {};
}

} // namespace platform
