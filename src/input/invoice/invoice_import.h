#pragma once
// src/input/invoice/invoice_import.h — the agreed interface between the
// invoice readers (branch inv) and the import's windows and command line
// (branch invui). Qt-free. Additive changes only once committed.
#include <string>
#include <vector>

#include "platform/regional/regional_settings.h"  // platform::Date

namespace scad::invoice {

// A party of an invoice as it names itself.
struct Party {
    std::string vatCountry;  // "IT"
    std::string vatCode;     // "01234567890"
    std::string fiscalCode;
    std::string name;        // Denominazione, or Nome + " " + Cognome (UTF-8)
    // "IT01234567890"; the fiscal code where there is no VAT number.
    std::string id() const;
    bool operator==(const Party&) const = default;
};

// Something left out, with its reason in Italian.
struct LeftOut {
    std::string source;  // "path", "archive.zip:entry.xml", plus " n. 12/2025" when the invoice is known
    std::string reason;  // e.g. "firma non valida: il file è stato alterato"
    bool refused = false; // true: a file refused (unreadable, hostile, bad signature, too large);
                          // false: an invoice left out by rule (TD16, names neither party, ...)
};

// Everything read from the paths; the invoices themselves are the reader's own.
struct Invoice;  // defined in invoice_model.h (the reader's)
struct ReadResult {
    std::vector<Invoice> invoices;
    std::vector<LeftOut> refused;
    int filesRead = 0;
    ReadResult();
    ~ReadResult();
    ReadResult(ReadResult&&) noexcept;
    ReadResult& operator=(ReadResult&&) noexcept;
};

// Files (.xml, .xml.p7m DER or Base64, .zip), folders (recursively) and ZIP
// archives, mixed. Never throws for a bad file: it lands in `refused`.
ReadResult readInvoices(const std::vector<std::string>& paths);

// Every distinct party of the invoices read (sellers and buyers), to ask the
// user which one is the company.
std::vector<Party> partiesOf(const ReadResult& read);

// One entry the import would make, in the register's terms.
struct PlannedEntry {
    platform::Date dueDate = 0;
    bool toCheck = false;          // due date not in the file (document date used)
    std::string description;       // other party + payment method in words; UTF-8 of
                                   // Windows-1252 characters only, at most 75 characters
    std::string documentNumber;    // at most 20 characters
    platform::Date documentDate = 0;
    double documentTotal = 0;
    double amount = 0;             // as due, on its side (positive)
    bool attivo = false;           // true: importo_attivo; false: importo_passivo
    std::string otherPartyId;      // Party::id() of the other party
    std::string source;            // as LeftOut::source
};

struct ImportPlan {
    std::vector<PlannedEntry> entries;  // duplicates within the paths already collapsed
    std::vector<LeftOut> leftOut;       // the read's refusals + invoices left out by rule
                                        // + duplicates within the import ("già presente")
    int filesRead = 0;
    int invoicesRead = 0;
};

// The entries for the company `ownId` (Party::id() form: "IT01234567890" or a
// fiscal code): issued by it -> attivo, received -> passivo, credit notes
// turned round, TD16-TD20 and documents moving no money left out.
ImportPlan planEntries(const ReadResult& read, const std::string& ownId);

} // namespace scad::invoice
