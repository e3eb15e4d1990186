#include "input/register/register_match.h"

#include <cmath>
#include <unordered_set>

#include "data/scad_fields.h"
#include "platform/text/cp1252.h"

namespace scad::invoice {

namespace {

using platform::MemTable;
using platform::RowId;

long long cents(double amount) { return std::llround(amount * 100.0); }

// The fields that make an entry the same one, joined by a byte that none
// of them holds.
std::string matchKey(std::string_view description, std::string_view number, platform::Date documentDate,
                     platform::Date dueDate, bool attivo, double amount)
{
    std::string key;
    key.reserve(description.size() + number.size() + 48);
    key.append(description).push_back('\x1f');
    key.append(number).push_back('\x1f');
    key += std::to_string(documentDate);
    key.push_back('\x1f');
    key += std::to_string(dueDate);
    key.push_back(attivo ? 'A' : 'P');
    key += std::to_string(cents(amount));
    return key;
}

// The texts as the register holds them: Windows-1252, within the field.
std::string heldText(const std::string& utf8, std::size_t width)
{
    std::string held = platform::utf8ToCp1252(utf8);
    if (held.size() > width) held.resize(width);
    return held;
}

std::string keyOf(const PlannedEntry& e)
{
    return matchKey(heldText(e.description, 75), heldText(e.documentNumber, 20), e.documentDate, e.dueDate, e.attivo,
                    e.amount);
}

} // namespace

RegisterCheck CheckAgainstRegister(const std::vector<PlannedEntry>& entries, const MemTable& table)
{
    std::unordered_set<std::string> there;
    if (table.isOpen()) {
        there.reserve(table.recordCount() * 2);
        for (std::size_t p = 0; p < table.recordCount(); ++p) {
            const RowId row = table.rowAt(p);
            const std::string_view description = table.textValue(row, kDescrizione);
            const std::string_view number = table.textValue(row, kNDocumento);
            const platform::Date documentDate = table.dateValue(row, kDataDocumento);
            const platform::Date dueDate = table.dateValue(row, kDScadenza);
            // A row may stand on both sides; each side is an entry of its own.
            for (const int side : {kImportoAttivo, kImportoPassivo}) {
                const double amount = table.amountValue(row, side);
                if (cents(amount) == 0) continue;
                there.insert(matchKey(description, number, documentDate, dueDate, side == kImportoAttivo, amount));
            }
        }
    }
    RegisterCheck check;
    for (const PlannedEntry& e : entries) {
        // Inserted as it is planned: the same entry twice in one import is entered once.
        if (there.insert(keyOf(e)).second)
            check.toEnter.push_back(e);
        else
            check.alreadyPresent.push_back(e);
    }
    return check;
}

void EnterPlannedEntry(MemTable& table, const PlannedEntry& entry)
{
    table.append();
    applyInsertDefaults(table);
    table.setPendingDate(kDScadenza, entry.dueDate);
    table.setPendingText(kDescrizione, heldText(entry.description, 75));
    table.setPendingDate(kDataDocumento, entry.documentDate);
    table.setPendingText(kNDocumento, heldText(entry.documentNumber, 20));
    table.setPendingAmount(kTDocumento, entry.documentTotal);
    table.setPendingAmount(kImportoAttivo, entry.attivo ? entry.amount : 0.0);
    table.setPendingAmount(kImportoPassivo, entry.attivo ? 0.0 : entry.amount);
    table.post();
}

} // namespace scad::invoice
