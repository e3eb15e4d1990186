#pragma once
// What an import does, in words: one line per invoice (entered, already
// present, left out and why) and the counts and sums, as the command line
// prints them and the import window shows them.
#include <string>
#include <vector>

#include "input/invoice/invoice_import.h"
#include "input/register/register_match.h"

namespace scad::invoice {

struct ImportTally {
    int filesRead = 0;
    int invoicesRead = 0;
    int entries = 0;         // to enter
    int alreadyPresent = 0;  // entries in the register already
    int leftOut = 0;         // invoices left out by rule
    int refused = 0;         // files refused
    double attivo = 0;       // sum of the entries to enter, by side
    double passivo = 0;
};
ImportTally TallyOf(const ImportPlan& plan, const RegisterCheck& check);

// One line per invoice, in the order the files were read; `failed` names
// the sources (PlannedEntry::source) whose entries could not be written,
// with the reason.
struct FailedInvoice {
    std::string source;
    std::string reason;
};
std::vector<std::string> InvoiceLines(const ImportPlan& plan, const RegisterCheck& check,
                                      const std::vector<FailedInvoice>& failed = {});
// "File letti: 3; fatture: 4; scadenze inserite: 5 (attivo 1.200,00, passivo 300,00); ..."
std::string ImportSummary(const ImportTally& tally, bool entered);

} // namespace scad::invoice
