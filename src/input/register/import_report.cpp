/*
 * Turns an import plan and its register check into the counts and wording shown to the user.
 * TallyOf totals the files, invoices, entries by side and entries left out, and ImportSummary
 * writes that tally as a single sentence. InvoiceLines groups the planned entries by source
 * invoice and says of each whether it went in, went in partly, was already present or failed,
 * followed by the invoices and files left out.
 */
#include "input/register/import_report.h"

#include <algorithm>
#include <map>

#include "platform/regional/regional_settings.h"

namespace scad::invoice {

namespace {

std::string entriesWord(int n) { return std::to_string(n) + (n == 1 ? " scadenza" : " scadenze"); }

} // namespace

ImportTally TallyOf(const ImportPlan& plan, const RegisterCheck& check)
{
    ImportTally t;
    t.filesRead = plan.filesRead;
    t.invoicesRead = plan.invoicesRead;
    t.entries = static_cast<int>(check.toEnter.size());
    t.alreadyPresent = static_cast<int>(check.alreadyPresent.size());
    // Each LeftOut counts once, under refused files or under invoices left out by rule, according
    // to its flag.
    for (const LeftOut& l : plan.leftOut) ++(l.refused ? t.refused : t.leftOut);
    // Only the entries still to enter are summed, split by side.
    for (const PlannedEntry& e : check.toEnter) (e.attivo ? t.attivo : t.passivo) += e.amount;
    return t;
}

std::vector<std::string> InvoiceLines(const ImportPlan& plan, const RegisterCheck& check,
                                      const std::vector<FailedInvoice>& failed)
{
    // Every invoice once, in the order of the plan.
    std::vector<std::string> order;
    std::map<std::string, std::pair<int, int>> counts;  // source -> entered, present
    for (const PlannedEntry& e : plan.entries)
        if (counts.emplace(e.source, std::pair{0, 0}).second) order.push_back(e.source);
    for (const PlannedEntry& e : check.toEnter) ++counts[e.source].first;
    for (const PlannedEntry& e : check.alreadyPresent) ++counts[e.source].second;

    std::vector<std::string> lines;
    for (const std::string& source : order) {
        // operator[] on a source from order always finds an existing count.
        const auto [entered, present] = counts[source];
        const auto failure = std::find_if(failed.begin(), failed.end(), [&](const FailedInvoice& f) { return f.source == source; });
        // A write failure takes precedence over the counts. Example: 2 entered and 1 present gives
        // "inserita in parte: … — 2 scadenze nuove, 1 già presenti".
        if (failure != failed.end())
            lines.push_back("non inserita: " + source + " — " + failure->reason);
        else if (present == 0)
            lines.push_back("inserita: " + source + " — " + entriesWord(entered));
        else if (entered == 0)
            lines.push_back("già presente: " + source);
        else
            lines.push_back("inserita in parte: " + source + " — " + entriesWord(entered) + " nuove, "
                            + std::to_string(present) + " già presenti");
    }
    // Lines for invoices and files left out follow those for planned invoices, in the plan's
    // order.
    for (const LeftOut& l : plan.leftOut)
        lines.push_back((l.refused ? "rifiutato: " : "esclusa: ") + l.source + " — " + l.reason);
    return lines;
}

std::string ImportSummary(const ImportTally& t, bool entered)
{
    // entered chooses between "inserite" and "da inserire", so the same tally serves before and
    // after writing.
    std::string s = "File letti: " + std::to_string(t.filesRead) + "; fatture: " + std::to_string(t.invoicesRead)
        + "; scadenze " + (entered ? "inserite: " : "da inserire: ") + std::to_string(t.entries) + " (attivo "
        + platform::formatGroupedAmount(t.attivo) + ", passivo " + platform::formatGroupedAmount(t.passivo)
        + "); già presenti: " + std::to_string(t.alreadyPresent) + "; fatture escluse: " + std::to_string(t.leftOut)
        + "; file rifiutati: " + std::to_string(t.refused) + ".";
    return s;
}

} // namespace scad::invoice
