// Files made to hurt the reader: each is refused with its reason, alone,
// and nothing of it is read; the files beside it are read as ever.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "input/invoice/invoice_import.h"
#include "input/invoice/invoice_model.h"
#include "invoice_test_files.h"

using namespace scad::invoice;

namespace {

// Builds a path under SCAD_TEST_DATA/fixtures, as in the entries test.
std::string fixture(const std::string& name) { return std::string(SCAD_TEST_DATA) + "/fixtures/" + name; }

// The issued_instalments fixture, which every hostile variant below is made from by one textual
// replacement.
const std::string kInvoice = readBytes(fixture("issued_instalments.xml"));

// Replaces only the first occurrence; when `what` is absent the text comes back unchanged, so a
// variant whose target is missing would be read as a good invoice and its case would fail.
std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    const auto at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// The invoice with a DOCTYPE before its root.
std::string withDoctype(const std::string& doctype)
{
    // Relies on kInvoice holding the root start tag exactly as "<p:FatturaElettronica " with the
    // space.
    return replaced(kInvoice, "<p:FatturaElettronica ", doctype + "\n<p:FatturaElettronica ");
}

struct Hostile {
    const char* name;
    std::string content;
    // The check uses starts_with, so a case can pin only the leading part of a reason that ends
    // with details such as a line number.
    std::string reason;  // the start of the reason given
};

// 6 << 20 = 6,291,456 bytes, above 5 MB whether a megabyte is counted as 1,000,000 or 1,048,576
// bytes.
const std::string kSixMegabytes(6u << 20, 'x');

// The three DOCTYPE variants share one reason: the declaration itself is refused, so neither the
// entity expansion nor the external fetch is reached. signed_garbage is still written as
// fattura.xml, so the reader must recognise signed content by its bytes, not by the extension.
const std::vector<Hostile> kHostile = {
    {"billion_laughs",
     withDoctype("<!DOCTYPE p:FatturaElettronica [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                 "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"),
     "dichiarazione DOCTYPE non ammessa"},
    {"external_entity",
     replaced(withDoctype("<!DOCTYPE p:FatturaElettronica [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>"),
              "Materiale vario", "&xxe;"),
     "dichiarazione DOCTYPE non ammessa"},
    {"external_dtd", withDoctype("<!DOCTYPE p:FatturaElettronica SYSTEM \"http://127.0.0.1:9/fattura.dtd\">"),
     "dichiarazione DOCTYPE non ammessa"},
    {"undeclared_entity", replaced(kInvoice, "Materiale vario", "&xxe;"), "XML non valido alla riga 46: entità non definita"},
    {"six_megabytes_outside_attachments", replaced(kInvoice, "Fornitura di materiale", kSixMegabytes),
     "la fattura supera i 5 MB di XML fuori dagli allegati"},
    {"truncated", kInvoice.substr(0, kInvoice.size() / 2), "XML non valido alla riga"},
    {"other_namespace",
     replaced(kInvoice, "http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2", "http://example.com/fatture"),
     "non è una fattura elettronica"},
    {"unknown_version", replaced(kInvoice, "versione=\"FPR12\"", "versione=\"FPX99\""),
     "versione del formato non riconosciuta: «FPX99»"},
    {"unknown_encoding", replaced(kInvoice, "encoding=\"UTF-8\"", "encoding=\"EBCDIC-IT\""),
     "XML non valido alla riga 1: codifica dei caratteri non supportata"},
    {"nesting_without_end",
     replaced(kInvoice, "<Causale>Fornitura di materiale</Causale>",
              [] {
                  // 200 openings followed by 200 closings stay well-formed XML, so the only fault
                  // left is a depth over the 64-level limit.
                  std::string deep;
                  for (int i = 0; i < 200; ++i) deep += "<a>";
                  for (int i = 0; i < 200; ++i) deep += "</a>";
                  return deep;
              }()),
     "elementi annidati oltre 64 livelli"},
    {"empty", "", "XML non valido alla riga 1: il file è vuoto"},
    {"bad_date", replaced(kInvoice, "2025-04-30", "2025-02-30"),
     "data non valida in DataScadenzaPagamento: «2025-02-30»"},
    {"signed_garbage", std::string("MIIBogus\n"), "non è un file firmato leggibile"},
};

class HostileXml : public testing::TestWithParam<Hostile> {};

// Each hostile file is read beside credit_note.xml. Exactly one invoice (NC-3) and exactly one
// refusal must come back, proving the bad file spoils neither its neighbour nor the result count.
// The source check uses starts_with because a source may carry a suffix after the path.
TEST_P(HostileXml, RefusedWithItsReasonAlone)
{
    const Hostile& h = GetParam();
    TempFolder tmp;
    const std::string path = tmp.path("fattura.xml");
    writeBytes(path, h.content);
    const ReadResult read = readInvoices({path, fixture("credit_note.xml")});
    ASSERT_EQ(read.invoices.size(), 1u);
    EXPECT_EQ(read.invoices[0].number, "NC-3");
    ASSERT_EQ(read.refused.size(), 1u);
    EXPECT_TRUE(read.refused[0].refused);
    EXPECT_TRUE(read.refused[0].reason.starts_with(h.reason)) << read.refused[0].reason;
    EXPECT_TRUE(read.refused[0].source.starts_with(path)) << read.refused[0].source;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileXml, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

// The attachments do not count toward the 5 MB and are not held.
TEST(InvoiceAttachments, LargeAttachmentsAreSkipped)
{
    // 8 << 20 'Q' bytes form valid Base64 (a length divisible by 4) far over 5 MB. The file must
    // still be read with its two payments, so attachment data is not counted toward the limit.
    TempFolder tmp;
    const std::string path = tmp.path("fattura.xml");
    writeBytes(path, replaced(kInvoice, "T3JkaW5lIG4uIDEyIGRlbCAxLzMvMjAyNQ==", std::string(8u << 20, 'Q')));
    const ReadResult read = readInvoices({path});
    EXPECT_TRUE(read.refused.empty());
    ASSERT_EQ(read.invoices.size(), 1u);
    EXPECT_EQ(read.invoices[0].payments.size(), 2u);
}

// Another kind of XML found in a folder (a receipt of the exchange system)
// is left out; named by the user, it is refused, as are a missing file and
// a pipe.
TEST(InvoiceSources, OtherXmlInAFolderIsLeftOutNamedIsRefused)
{
    // In a folder, the receipt is left out without the refused flag and the .txt file is not
    // listed at all. Named one by one, the receipt is refused, a missing file fails to open, and a
    // FIFO is refused by type.
    TempFolder tmp;
    const std::string receipt = tmp.path("IT01234567890_00001_RC_001.xml");
    writeBytes(receipt, "<?xml version=\"1.0\"?><ns2:RicevutaConsegna xmlns:ns2=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.0\"/>");
    writeBytes(tmp.path("leggimi.txt"), "non una fattura");
    const ReadResult inFolder = readInvoices({tmp.path("")});
    ASSERT_EQ(inFolder.refused.size(), 1u);
    EXPECT_FALSE(inFolder.refused[0].refused);
    EXPECT_EQ(inFolder.refused[0].reason, "non è una fattura elettronica (l'elemento radice è «RicevutaConsegna»)");
    // A pipe named as a file is refused at once, not waited on.
    const std::string pipe = tmp.path("fattura.xml");
    // Opening a FIFO for reading would block until a writer appears, so a reader that opened it
    // would hang this test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const ReadResult named = readInvoices({receipt, tmp.path("manca.xml"), pipe});
    ASSERT_EQ(named.refused.size(), 3u);
    EXPECT_TRUE(named.refused[0].refused);
    EXPECT_TRUE(named.refused[1].reason.starts_with("impossibile aprire il file: ")) << named.refused[1].reason;
    EXPECT_EQ(named.refused[2].reason, "il file è una FIFO (pipe con nome)");
}

struct HostileZip {
    const char* name;
    std::string reason;
};

// tmp lives as long as each test. reasons() strips the scratch folder prefix so expected sources
// read as "fatture.zip:member".
class HostileArchives : public testing::Test {
protected:
    // The archive `name` holding the members, written in the scratch folder.
    std::string zip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members)
    {
        const std::string path = tmp.path(name);
        // EXPECT rather than ASSERT: a failed write is reported, yet the path is still returned so
        // the test goes on.
        EXPECT_TRUE(writeZip(path, members));
        return path;
    }
    std::vector<std::string> reasons(const ReadResult& read)
    {
        std::vector<std::string> out;
        // Assumes every refused source begins with the scratch folder path.
        for (const LeftOut& l : read.refused) out.push_back(l.source.substr(tmp.path("").size()) + ": " + l.reason);
        return out;
    }
    TempFolder tmp;
};

TEST_F(HostileArchives, BombsAndEscapingNamesAreRefusedTheRestRead)
{
    // The 12 MiB of spaces deflate far below a hundredth of their size. "cartella/../../fuori.p7m"
    // climbs back to the root, then one level above it. "..pronta.xml" only starts with dots, is
    // no parent reference, and is read; invoices keep archive order, so it comes second.
    const std::string path = zip("fatture.zip", {
        {"bomba.xml", std::string(12u << 20, ' ')},
        {"../../fuori.xml", kInvoice},
        {"cartella/../../fuori.p7m", kInvoice},
        {"buona.xml", kInvoice},
        {"..pronta.xml", replaced(kInvoice, "FV-2025/001", "FV-2025/002")},
    });
    const ReadResult read = readInvoices({path});
    EXPECT_EQ(reasons(read), (std::vector<std::string>{
                                 "fatture.zip:bomba.xml: la voce si espande oltre 100 volte la sua dimensione compressa",
                                 "fatture.zip:../../fuori.xml: nome non ammesso in un archivio (percorso che esce dalla cartella)",
                                 "fatture.zip:cartella/../../fuori.p7m: nome non ammesso in un archivio (percorso che esce dalla cartella)",
                             }));
    ASSERT_EQ(read.invoices.size(), 2u);
    EXPECT_EQ(read.invoices[1].number, "FV-2025/002");
}

TEST_F(HostileArchives, ArchivesNestedDeeperThanThreeAreRefused)
{
    // Each level's bytes are read back and packed into the next archive: c.zip holds b.zip, which
    // holds a.zip, which holds the invoice. That is three archive levels, accepted, with the
    // source naming every step.
    const std::string level3 = readBytes(zip("a.zip", {{"fattura.xml", kInvoice}}));
    const std::string level2 = readBytes(zip("b.zip", {{"a.zip", level3}}));
    const std::string three = zip("c.zip", {{"b.zip", level2}});
    const ReadResult read3 = readInvoices({three});
    EXPECT_EQ(read3.invoices.size(), 1u);
    EXPECT_TRUE(read3.refused.empty());
    EXPECT_EQ(read3.invoices[0].source, three + ":b.zip:a.zip:fattura.xml");

    // d.zip adds a fourth level; the refusal names a.zip, the archive found at that depth, and
    // nothing inside it is read.
    const std::string four = zip("d.zip", {{"c.zip", readBytes(three)}});
    const ReadResult read4 = readInvoices({four});
    EXPECT_TRUE(read4.invoices.empty());
    EXPECT_EQ(reasons(read4), std::vector<std::string>{"d.zip:c.zip:b.zip:a.zip: archivi annidati oltre 3 livelli"});
}

TEST_F(HostileArchives, DamagedArchiveIsRefused)
{
    // Cutting the archive in half drops its central directory at the end of the file, so the whole
    // archive is unreadable. The flipped copy still opens, and only its member is refused.
    std::string bytes = readBytes(zip("buono.zip", {{"fattura.xml", kInvoice}}));
    const std::string cut = tmp.path("tagliato.zip");
    writeBytes(cut, bytes.substr(0, bytes.size() / 2));
    bytes[bytes.size() / 4] ^= 0x55;  // inside the deflated invoice: its CRC no longer holds
    const std::string flipped = tmp.path("alterato.zip");
    writeBytes(flipped, bytes);
    const ReadResult read = readInvoices({cut, flipped});
    EXPECT_TRUE(read.invoices.empty());
    ASSERT_EQ(read.refused.size(), 2u);
    EXPECT_EQ(read.refused[0].reason, "archivio ZIP illeggibile");
    EXPECT_TRUE(read.refused[1].source == flipped + ":fattura.xml") << read.refused[1].source;
}

} // namespace
