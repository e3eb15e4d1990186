/*
 * Defines the schedule table's ten fields in column order and configures a table to keep rows
 * sorted by due date and keyed by NumScad. On request, it also hooks applyInsertDefaults so each
 * appended row gets its starting values.
 */
#include "data/scad_fields.h"

#include "platform/regional/regional_settings.h"

namespace scad {

std::vector<platform::FieldDef> scheduleFields()
{
    using platform::FieldType;
    return {
        {"d_scadenza", FieldType::Date, 0},
        {"descrizione", FieldType::Text, 75},
        {"data_documento", FieldType::Date, 0},
        {"n_documento", FieldType::Text, 20},
        {"t_documento", FieldType::Amount, 0},
        {"importo_attivo", FieldType::Amount, 0},
        {"importo_passivo", FieldType::Amount, 0},
        {"saldo", FieldType::Amount, 0},
        {"t_inserimento", FieldType::Text, 20},
        {"NumScad", FieldType::Text, 20},
    };
}

void setUpScheduleTable(platform::MemTable& table, NewRows newRows)
{
    table.setSortedField("d_scadenza");
    table.setKeyField("NumScad");
    // Only WithInsertDefaults installs the hook; Empty leaves afterInsert as it was.
    if (newRows == NewRows::WithInsertDefaults) table.afterInsert = [&table] { applyInsertDefaults(table); };
}

void applyInsertDefaults(platform::MemTable& table)
{
    using namespace platform;
    const LocalDateTime now = localNow();
    // "yymmddhhnnss"
    const int parts[6] = {now.year % 100, now.month, now.day, now.hour, now.minute, now.second};
    char key[12];
    for (int i = 0; i < 6; ++i) {
        key[2 * i] = static_cast<char>('0' + parts[i] / 10);
        key[2 * i + 1] = static_cast<char>('0' + parts[i] % 10);
    }
    table.setPendingText(kNumScad, std::string_view(key, sizeof key));
    table.setPendingDate(kDScadenza, makeDate(now.year, now.month, now.day));
    table.setPendingText(kDescrizione, "");
    table.setPendingText(kNDocumento, "");
    table.setPendingDate(kDataDocumento, makeDate(1900, 1, 1));
    table.setPendingAmount(kTDocumento, 0);
    table.setPendingAmount(kImportoAttivo, 0);
    table.setPendingAmount(kImportoPassivo, 0);
    table.setPendingText(kTInserimento, " ");
}

} // namespace scad
