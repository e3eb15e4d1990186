// The entries the import plans from invoice files made after the public
// FatturaPA documentation: each case reads files as the user names them and
// checks every planned entry whole, then what was left out and why.
//
// The signed fixtures were made with a throwaway certificate:
//   openssl req -x509 -newkey rsa:2048 -nodes -subj "/C=IT/O=Prova Firma/CN=Firmatario di prova" ...
//   openssl cms -sign -binary -nodetach -in received_terms.xml -outform DER -out signed_der.xml.p7m
// signed_base64*.xml.p7m are its Base64 (76-character lines, one line),
// tampered.xml.p7m the DER with one digit of the content changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/invoice/invoice_import.h"
#include "input/invoice/invoice_model.h"
#include "invoice_test_files.h"
#include "platform/regional/regional_settings.h"

using namespace scad::invoice;

namespace {

const std::string kOwn = "IT01234567890";

// fixture("") yields the fixtures folder itself with a trailing slash. It is used both to read the
// whole folder and as the prefix that leftOutLines strips.
std::string fixture(const std::string& name) { return std::string(SCAD_TEST_DATA) + "/fixtures/" + name; }

// Renders each planned entry as one pipe-separated line in Italian regional form (dd/mm/yyyy,
// comma decimals), so one EXPECT_EQ checks every field, the count and the order together. The
// order is: due date with "(da verificare)" when toCheck, description, number, document date,
// total, amount, side, other party.
std::vector<std::string> entryLines(const ImportPlan& plan)
{
    const auto it = platform::RegionalSettings::italian();
    std::vector<std::string> lines;
    for (const PlannedEntry& e : plan.entries) {
        lines.push_back(platform::formatDate(e.dueDate, it) + (e.toCheck ? " (da verificare)" : "") + " | "
                        + e.description + " | " + e.documentNumber + " | " + platform::formatDate(e.documentDate, it)
                        + " | " + platform::formatAmount(e.documentTotal, it) + " | "
                        + platform::formatAmount(e.amount, it) + " | " + (e.attivo ? "attivo" : "passivo") + " | "
                        + e.otherPartyId);
    }
    return lines;
}

// Only the source is made relative, and only when it lies under the fixtures folder. Archive
// sources in the scratch folder keep their full path, and a reason that names another file keeps
// that file's full path. "rifiutato" marks a refusal, not other exclusions such as duplicates or
// TD16.
std::vector<std::string> leftOutLines(const ImportPlan& plan)
{
    std::vector<std::string> lines;
    for (const LeftOut& l : plan.leftOut) {
        std::string source = l.source;
        const std::string dir = fixture("");
        if (source.starts_with(dir)) source.erase(0, dir.size());
        lines.push_back(source + " | " + l.reason + (l.refused ? " | rifiutato" : ""));
    }
    return lines;
}

// files are read together in this order; own is the company id; entries and leftOut are the
// expected lines in plan order.
struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string own;
    std::vector<std::string> entries;
    std::vector<std::string> leftOut;
};

// Shared by the plain case and all three signed forms, because signing must not change what is
// planned.
const std::string kRossiTerms =
    "03/03/2025 | Mario Rossi - contanti | 17 | 01/02/2025 | 1220,00 | 1220,00 | passivo | IT11223344556";

// Worked totals: issued_instalments splits 1220,00 into two 610,00 instalments. In the lot, A2 has
// no payment data, so its total falls on its document date, marked to check. td06 enters 1068,80,
// not the 1268,80 total. In plain_and_signed, the second file is left out and its reason names the
// first by full path.
const std::vector<Case> kCases = {
    {"issued_instalments_with_attachment", {"issued_instalments.xml"}, kOwn,
     {"30/04/2025 | Beta Commerciale S.p.A. - bonifico | FV-2025/001 | 10/03/2025 | 1220,00 | 610,00 | attivo | IT09876543210",
      "31/05/2025 | Beta Commerciale S.p.A. - RiBa | FV-2025/001 | 10/03/2025 | 1220,00 | 610,00 | attivo | IT09876543210"},
     {}},
    // Terms from a reference date; no ImportoTotaleDocumento: the summary's sum.
    {"received_terms_person", {"received_terms.xml"}, kOwn, {kRossiTerms}, {}},
    {"lot_each_invoice_its_entries", {"lot.xml"}, kOwn,
     {"15/02/2025 | Gamma Servizi S.n.c. - assegno | A1 | 15/01/2025 | 1220,00 | 1220,00 | passivo | IT55566677788",
      "20/01/2025 (da verificare) | Gamma Servizi S.n.c. | A2 | 20/01/2025 | 610,00 | 610,00 | passivo | IT55566677788"},
     {}},
    {"supplier_credit_note_is_to_collect", {"credit_note.xml"}, kOwn,
     {"15/06/2025 | Gamma Servizi S.n.c. - bonifico | NC-3 | 01/06/2025 | 122,00 | 122,00 | attivo | IT55566677788"},
     {}},
    {"reverse_charge_integration_left_out", {"td16.xml"}, kOwn, {},
     {"td16.xml n. INT-1 | TD16, integrazione della fattura per inversione contabile interna: non muove denaro tra le parti"}},
    {"withholding_amount_as_written", {"td06_withholding.xml"}, kOwn,
     {"04/06/2025 | Mario Rossi - bonifico | P/12 | 05/05/2025 | 1268,80 | 1068,80 | passivo | IT11223344556"},
     {}},
    {"no_payment_data_total_at_document_date", {"no_payment_data.xml"}, kOwn,
     {"01/07/2025 (da verificare) | Beta Commerciale S.p.A. | 44 | 01/07/2025 | 1220,00 | 1220,00 | attivo | IT09876543210"},
     {}},
    {"simplified_invoice", {"fsm10.xml"}, kOwn,
     {"03/11/2025 (da verificare) | Bar Delta | S-5 | 03/11/2025 | 61,00 | 61,00 | passivo | IT66677788899"},
     {}},
    // A name beyond Windows-1252 and the field's 75 characters; a number past 20.
    {"utf8_with_bom_cut_to_the_register", {"bom_utf8.xml"}, kOwn,
     {"31/08/2025 | Società ?ód? Distribuzione Alimentare e Servizi Integr - carta di pagamento | FV-2025/000000000000 | "
      "01/08/2025 | 1220,00 | 1220,00 | attivo | IT22233344455"},
     {}},
    {"windows_1252", {"windows1252.xml"}, kOwn,
     {"30/09/2025 | Caffè Perché € Müller - SEPA Direct Debit | C-1 | 01/09/2025 | 122,00 | 122,00 | passivo | IT33344455566"},
     {}},
    {"iso_8859_1", {"latin1.xml"}, kOwn,
     {"31/10/2025 | Società Più - MAV | L-1 | 01/10/2025 | 122,00 | 122,00 | passivo | IT44455566677"}, {}},
    {"signed_der", {"signed_der.xml.p7m"}, kOwn, {kRossiTerms}, {}},
    {"signed_base64_lines", {"signed_base64.xml.p7m"}, kOwn, {kRossiTerms}, {}},
    {"signed_base64_one_line", {"signed_base64_oneline.xml.p7m"}, kOwn, {kRossiTerms}, {}},
    {"tampered_signed_file_refused", {"tampered.xml.p7m"}, kOwn, {},
     {"tampered.xml.p7m | firma non valida: il file è stato alterato | rifiutato"}},
    // The same invoice plain and signed: entered once.
    {"plain_and_signed_copy_once", {"received_terms.xml", "signed_der.xml.p7m"}, kOwn, {kRossiTerms},
     {"signed_der.xml.p7m n. 17 | già presente: la stessa fattura è anche in " + fixture("received_terms.xml")}},
    {"company_named_by_fiscal_code", {"received_terms.xml"}, "rssmra80a01h501u",
     {"03/03/2025 | Alfa Forniture S.r.l. - contanti | 17 | 01/02/2025 | 1220,00 | 1220,00 | attivo | IT01234567890"}, {}},
    {"company_neither_party", {"issued_instalments.xml"}, "IT99999999999", {},
     {"issued_instalments.xml n. FV-2025/001 | l'azienda non è né cedente né cessionario di questa fattura"}},
};

class InvoiceEntries : public testing::TestWithParam<Case> {};

// All files of a case go to one readInvoices call, so planEntries sees copies across files and can
// leave the later one out.
TEST_P(InvoiceEntries, PlansEveryEntryWhole)
{
    const Case& c = GetParam();
    std::vector<std::string> paths;
    for (const std::string& f : c.files) paths.push_back(fixture(f));
    const ReadResult read = readInvoices(paths);
    const ImportPlan plan = planEntries(read, c.own);
    EXPECT_EQ(entryLines(plan), c.entries);
    EXPECT_EQ(leftOutLines(plan), c.leftOut);
}

// Each instance is named after Case::name, so those names must stay unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, InvoiceEntries, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(InvoiceParties, EveryPartyOnceWithItsName)
{
    // Alfa appears in all three files yet is listed once. The expected order is by ascending id,
    // not by the order the files are read.
    const ReadResult read = readInvoices({fixture("issued_instalments.xml"), fixture("received_terms.xml"), fixture("lot.xml")});
    std::vector<std::string> parties;
    for (const Party& p : partiesOf(read)) parties.push_back(p.id() + " " + p.name);
    EXPECT_EQ(parties, (std::vector<std::string>{"IT01234567890 Alfa Forniture S.r.l.", "IT09876543210 Beta Commerciale S.p.A.",
                                                 "IT11223344556 Mario Rossi", "IT55566677788 Gamma Servizi S.n.c."}));
}

// A folder is read at every depth; an archive's entries are read as files
// are, and named in the sources.
TEST(InvoiceSources, FolderAndArchive)
{
    // Counts match the cases above. The 12 entries are 2 + 1 + 2 + 1 + 1 + 1 + 1 + 1 + 1 + 1 from
    // the ten unsigned invoices that yield entries. The 5 left out are the three signed copies,
    // td16 and the tampered file.
    const ReadResult fromFolder = readInvoices({fixture("")});
    const ImportPlan folderPlan = planEntries(fromFolder, kOwn);
    // Every file but the tampered one; the signed copies of received_terms.xml add nothing.
    EXPECT_EQ(folderPlan.filesRead, 14);
    EXPECT_EQ(folderPlan.entries.size(), 12u);
    EXPECT_EQ(folderPlan.leftOut.size(), 5u);

    // Five members under "2025/": the tampered one is refused, so 4 files are read. Entries total
    // 6: issued_instalments 2, lot 2, the signed Rossi invoice 1, fsm10 1.
    TempFolder tmp;
    std::vector<std::pair<std::string, std::string>> members;
    for (const char* name : {"issued_instalments.xml", "lot.xml", "signed_base64.xml.p7m", "tampered.xml.p7m", "fsm10.xml"})
        members.push_back({std::string("2025/") + name, readBytes(fixture(name))});
    const std::string zip = tmp.path("fatture.zip");
    writeZip(zip, members);
    const ImportPlan zipPlan = planEntries(readInvoices({zip}), kOwn);
    EXPECT_EQ(zipPlan.filesRead, 4);
    ASSERT_EQ(zipPlan.entries.size(), 6u);
    // A member's source joins the archive path and the member name with ':', then appends the
    // invoice number.
    EXPECT_EQ(zipPlan.entries[0].source, zip + ":2025/issued_instalments.xml n. FV-2025/001");
    EXPECT_EQ(leftOutLines(zipPlan), std::vector<std::string>{zip + ":2025/tampered.xml.p7m | firma non valida: il file è stato alterato | rifiutato"});
}

} // namespace
