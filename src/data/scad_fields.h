#pragma once
// The fields of a schedule entry, in table order (also the data file's
// column order), the schema of the schedule table, its set-up and a new
// entry's values.
#include <vector>

#include "platform/dataset/mem_table.h"

namespace scad {

inline constexpr int kDScadenza = 0;       // d_scadenza: due date, orders the table
inline constexpr int kDescrizione = 1;     // descrizione: text 75
inline constexpr int kDataDocumento = 2;   // data_documento: date
inline constexpr int kNDocumento = 3;      // n_documento: text 20
inline constexpr int kTDocumento = 4;      // t_documento: amount
inline constexpr int kImportoAttivo = 5;   // importo_attivo: amount
inline constexpr int kImportoPassivo = 6;  // importo_passivo: amount
inline constexpr int kSaldo = 7;           // saldo: amount
inline constexpr int kTInserimento = 8;    // t_inserimento: settled flag, text 20
inline constexpr int kNumScad = 9;         // NumScad: key "yymmddhhnnss", text 20
inline constexpr int kFieldCount = 10;

// The ten field definitions, index i describing field i above.
std::vector<platform::FieldDef> scheduleFields();

// What a row appended to the schedule table starts with.
enum class NewRows { Empty, WithInsertDefaults };

// Makes `table`, a table of scheduleFields(), the schedule table: rows kept in
// due-date order, entries found by their key and, with WithInsertDefaults,
// every appended row filled by applyInsertDefaults. The table stays closed.
void setUpScheduleTable(platform::MemTable& table, NewRows newRows = NewRows::Empty);

// Fills the pending new row of `table` (a table of scheduleFields()) with
// the values every new entry starts with: a key of the current second, due
// today, document of 1 January 1900, zero amounts, settled flag " ";
// saldo stays without a value.
void applyInsertDefaults(platform::MemTable& table);

} // namespace scad
