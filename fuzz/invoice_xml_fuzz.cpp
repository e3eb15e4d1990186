// libFuzzer target: any bytes as an invoice's XML. Reading gives invoices
// or a reason, never a crash; read in two pieces it gives the same as read
// whole; the entries planned from it fit the register's fields.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "input/invoice/invoice_import.h"
#include "input/invoice/invoice_model.h"
#include "input/invoice/xml_invoice_reader.h"
#include "platform/text/cp1252.h"

using namespace scad::invoice;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const XmlReadOutcome whole = readInvoiceXml("fuzz.xml", bytes, size);
    if (!whole.error.empty() && (!whole.invoices.empty() || !whole.refused.empty())) std::abort();
    for (const LeftOut& l : whole.refused)
        if (l.reason.empty()) std::abort();

    const std::size_t cut = size == 0 ? 0 : data[0] % size;
    XmlInvoiceReader pieces("fuzz.xml");
    const bool ok = pieces.feed(bytes, cut) && pieces.feed(bytes + cut, size - cut) && pieces.finish();
    if (ok != whole.error.empty() || (ok && pieces.takeInvoices().size() != whole.invoices.size())) std::abort();

    ReadResult read;
    read.invoices = whole.invoices;
    for (const Invoice& inv : whole.invoices) {
        for (const std::string& own : {inv.seller.id(), inv.buyer.id()}) {
            const ImportPlan plan = planEntries(read, own);
            for (const PlannedEntry& e : plan.entries) {
                if (platform::utf8ToCp1252(e.description).size() > 75) std::abort();
                if (platform::utf8ToCp1252(e.documentNumber).size() > 20) std::abort();
                if (!(e.amount >= 0)) std::abort();
            }
        }
    }
    return 0;
}
