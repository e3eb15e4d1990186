/*
 * Gives Party its identifier and ReadResult its special members; readInvoices runs one collector
 * over the paths in order, gathering everything into one result.
 */
#include "input/invoice/invoice_import.h"

#include "input/invoice/invoice_collector.h"
#include "input/invoice/invoice_model.h"

namespace scad::invoice {

std::string Party::id() const
{
    // A VAT number wins, with its country prefix; otherwise the fiscal code is returned, which may
    // be empty.
    if (!vatCode.empty()) return vatCountry + vatCode;
    return fiscalCode;
}

ReadResult::ReadResult() = default;
ReadResult::~ReadResult() = default;
ReadResult::ReadResult(ReadResult&&) noexcept = default;
ReadResult& ReadResult::operator=(ReadResult&&) noexcept = default;

ReadResult readInvoices(const std::vector<std::string>& paths)
{
    ReadResult result;
    InvoiceCollector collector(result);
    for (const std::string& path : paths) collector.readPath(path);
    return result;
}

} // namespace scad::invoice
