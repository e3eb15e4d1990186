#pragma once
// The import against the register: which of the entries the invoices would
// make are there already, so that a folder imported every week enters each
// due date once. The register has no column for the other party; its
// description, which names it, stands in for it.
#include <string>
#include <vector>

#include "input/invoice/invoice_import.h"
#include "platform/dataset/mem_table.h"

namespace scad::invoice {

struct RegisterCheck {
    std::vector<PlannedEntry> toEnter;         // not in the register, each once
    std::vector<PlannedEntry> alreadyPresent;  // in the register already (or twice in the plan)
};

// Splits `entries` against `table`, a schedule table: an entry is there
// when a row has the same description, document number, document date,
// due date and amount (to the cent) on the same side.
RegisterCheck CheckAgainstRegister(const std::vector<PlannedEntry>& entries, const platform::MemTable& table);

// Appends `entry` to `table` (an open schedule table) as a new, unsettled
// entry: the key and the defaults of an entry made by hand, then the
// invoice's values.
void EnterPlannedEntry(platform::MemTable& table, const PlannedEntry& entry);

} // namespace scad::invoice
