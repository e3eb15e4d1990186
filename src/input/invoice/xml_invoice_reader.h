#pragma once
// Reads FatturaPA XML as it arrives, in pieces, with a streaming parser that
// never loads a DTD, an external entity or anything from the network, and
// refuses a DOCTYPE outright. The attachments are skipped as they pass;
// more than 5 MB of XML outside them is refused.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "input/invoice/invoice_model.h"

namespace scad::invoice {

class XmlInvoiceReader {
public:
    // `source` names the file in messages ("a.zip:b.xml").
    explicit XmlInvoiceReader(std::string source);
    ~XmlInvoiceReader();
    XmlInvoiceReader(const XmlInvoiceReader&) = delete;
    XmlInvoiceReader& operator=(const XmlInvoiceReader&) = delete;

    // Ready for another file, as if made anew (the parser's memory is kept).
    void restart(std::string source);

    // The next piece of the file; false once reading stopped (error() says why).
    bool feed(const char* data, std::size_t size);
    // The end of the file; false when it is not a whole invoice file.
    bool finish();

    // Why reading stopped, in Italian; empty while all is well.
    const std::string& error() const;
    // The file is well-formed XML of another kind (its root is not
    // FatturaElettronica in the invoices' namespace).
    bool notAnInvoice() const;

    // After finish(): the invoices read, and those of the file's bodies
    // that could not be read (a date that is no date, ...).
    std::vector<Invoice> takeInvoices();
    std::vector<LeftOut> takeRefused();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A whole file at once, for contents already in memory (a signed file's).
struct XmlReadOutcome {
    std::vector<Invoice> invoices;
    std::vector<LeftOut> refused;
    std::string error;
    bool notAnInvoice = false;
};
XmlReadOutcome readInvoiceXml(const std::string& source, const char* data, std::size_t size);

} // namespace scad::invoice
