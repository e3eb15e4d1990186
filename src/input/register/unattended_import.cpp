/*
 * Takes the company from the request or from what is remembered, reads and plans the invoices,
 * then enters only the entries CheckAgainstRegister finds missing. They go either into the
 * server's register, when shared settings exist, or into the data file under the instance lock.
 * Both writers fill the caller's RegisterCheck and return a Written whose failed list names the
 * invoices that did not go in. The printed lines and tally are then corrected for those invoices
 * before the exit status is chosen.
 */
#include "input/register/unattended_import.h"

#include <unistd.h>

#include <map>

#include "data/data_module.h"
#include "data/instance_lock.h"
#include "data/server/pg_connection.h"
#include "data/server/pg_shared_register.h"
#include "data/program_files.h"
#include "data/recovery_copy.h"
#include "data/scad_fields.h"
#include "input/invoice/invoice_import.h"
#include "input/register/import_report.h"
#include "input/register/own_company.h"
#include "input/register/register_match.h"
#include "platform/text/cp1252.h"

namespace scad::invoice {

namespace {

void say(std::FILE* to, const std::string& line) { std::fprintf(to, "%s\n", line.c_str()); }

// The invoice's entries as the server receives them.
std::vector<pg::EntryValues> serverValues(const std::vector<PlannedEntry>& entries)
{
    // Each entry is appended to a fresh, empty scratch table, so the values sent get the defaults
    // and field truncation EnterPlannedEntry gives a row in the data file; rowAt(0) is that single
    // row.
    std::vector<pg::EntryValues> values;
    for (const PlannedEntry& e : entries) {
        platform::MemTable scratch(scheduleFields());
        setUpScheduleTable(scratch);
        scratch.open();
        EnterPlannedEntry(scratch, e);
        values.push_back(pg::valuesOfRow(scratch, scratch.rowAt(0)));
    }
    return values;
}

struct Written {
    bool ok = true;
    std::vector<FailedInvoice> failed;
};

// `check` is overwritten only once the server's rows are loaded; when the connection fails it
// keeps what the caller passed.
Written enterIntoSharedRegister(const std::string& conninfo, const ImportPlan& plan, RegisterCheck& check,
                                std::FILE* err)
{
    Written w;
    pg::Connection conn;
    platform::MemTable table(scheduleFields());
    setUpScheduleTable(table);
    table.open();
    std::vector<std::int64_t> ids, versions;
    if (!conn.open(conninfo) || !conn.prepareSchema() || !conn.loadInto(table, ids, versions)) {
        say(err, "Il registro condiviso sul server non è raggiungibile: " + conn.lastError()
                     + "\nNessuna scadenza è stata inserita.");
        w.ok = false;
        return w;
    }
    check = CheckAgainstRegister(plan.entries, table);
    // One transaction per invoice: an invoice goes in whole or not at all.
    std::map<std::string, std::vector<PlannedEntry>> byInvoice;
    // The std::map inserts invoices in order of source, and a failing invoice does not stop the
    // ones after it.
    for (const PlannedEntry& e : check.toEnter) byInvoice[e.source].push_back(e);
    const std::string who = pg::WhoChanges();
    for (const auto& [source, entries] : byInvoice) {
        if (conn.insertAll(serverValues(entries), who)) continue;
        w.ok = false;
        w.failed.push_back({source, conn.lastError()});
    }
    return w;
}

Written enterIntoDataFile(const std::string& programDir, const ImportPlan& plan, RegisterCheck& check, std::FILE* err)
{
    Written w;
    InstanceLock lock(programDir);
    if (lock.outcome() == InstanceLock::Outcome::HeldByOther) {
        say(err, AlreadyOpenMessage(lock.owner()));
        w.ok = false;
        return w;
    }
    // Leftovers of interrupted writes are cleared only when this run took the lock itself.
    if (lock.outcome() == InstanceLock::Outcome::Acquired) RemoveInterruptedWrites(programDir, DataFileName);
    // The work of a run that ended badly waits in its recovery copy: writing
    // the data file now would set it aside unseen.
    if (PendingRecoveryCopy(programDir, programDir + DataFileName)) {
        say(err, "C'è una copia di recupero del registro da esaminare: aprire il programma prima di importare.\n"
                 "Nessuna scadenza è stata inserita.");
        w.ok = false;
        return w;
    }
    std::vector<std::string> problems;
    // TDM1 reports through this callback: messages gathered while it is built mean the register
    // was not read, and messages added by WriteRegister mean it was not saved.
    TDM1 dm([&problems](const std::string& message) { problems.push_back(message); });
    if (!problems.empty()) {
        // The register could not be read whole: nothing is added to it.
        dm.LeaveFilesAsTheyAre();
        for (const std::string& p : problems) say(err, p);
        say(err, "Nessuna scadenza è stata inserita.");
        w.ok = false;
        return w;
    }
    check = CheckAgainstRegister(plan.entries, dm.ScadData);
    // Nothing new: the register is not touched at all.
    if (check.toEnter.empty()) dm.LeaveFilesAsTheyAre();
    for (const PlannedEntry& e : check.toEnter) EnterPlannedEntry(dm.ScadData, e);
    dm.WriteRegister();
    if (!problems.empty()) {
        for (const std::string& p : problems) say(err, p);
        w.ok = false;
        // The whole file is written at once, so every entry planned for it counts as failed.
        for (const PlannedEntry& e : check.toEnter) w.failed.push_back({e.source, "registro non salvato"});
    }
    return w;
}

} // namespace

int ImportWithoutWindow(const UnattendedImport& request, const std::string& programDir, std::FILE* out,
                        std::FILE* err)
{
    std::optional<std::string> company = request.companyId;
    const RememberedCompany remembered = ReadOwnCompany(programDir);
    // A remembered company that cannot be read stops the run only when --partita-iva gave none.
    if (!remembered.error.empty() && !company) {
        say(err, remembered.error);
        return 1;
    }
    const ReadResult read = readInvoices(request.paths);
    if (!company) company = remembered.id;
    // Files without a single invoice need no company: the lines tell why.
    if (const std::vector<Party> parties = partiesOf(read); !company && !parties.empty()) {
        std::string text = "Quale di queste parti è l'azienda del registro? Indicarla con --partita-iva:";
        for (const Party& p : parties) text += "\n  " + p.id() + "  " + p.name;
        say(err, text);
        return 2;
    }
    // The company is remembered only when nothing was remembered and reading it worked, so a
    // --partita-iva never replaces a remembered company; a failure to remember is reported but the
    // import goes on.
    if (company && !remembered.id && remembered.error.empty())
        if (const std::string failure = WriteOwnCompany(programDir, *company); !failure.empty()) say(err, failure);

    // With no company, only files without invoices reach here, planned with an empty id.
    const ImportPlan plan = planEntries(read, company.value_or(std::string()));
    RegisterCheck check;
    std::string refused;
    // An empty conninfo means the data file; a non-empty `refused` means settings exist but cannot
    // be used.
    const std::optional<std::string> conninfo = ReadSharedRegisterSettings(programDir, refused);
    if (!refused.empty()) {
        say(err, refused);
        return 1;
    }
    const Written written = conninfo ? enterIntoSharedRegister(*conninfo, plan, check, err)
                                     : enterIntoDataFile(programDir, plan, check, err);
    // Nothing was entered and no invoice can be reported, so no lines are printed.
    if (!written.ok && written.failed.empty()) return 1;
    for (const std::string& line : InvoiceLines(plan, check, written.failed)) say(out, line);
    ImportTally tally = TallyOf(plan, check);
    // Failed invoices are taken back out of the tally: an invoice with two attivo entries of 100
    // that failed lowers entries by 2 and attivo by 200.
    for (const FailedInvoice& f : written.failed)
        for (const PlannedEntry& e : check.toEnter)
            if (e.source == f.source) {
                --tally.entries;
                (e.attivo ? tally.attivo : tally.passivo) -= e.amount;
            }
    say(out, ImportSummary(tally, true));
    // Status 0 needs both a written register and no refused file.
    return written.ok && tally.refused == 0 ? 0 : 1;
}

} // namespace scad::invoice
