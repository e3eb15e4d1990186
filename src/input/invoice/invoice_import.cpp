#include "input/invoice/invoice_import.h"

#include "input/invoice/invoice_model.h"

namespace scad::invoice {

std::string Party::id() const
{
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
    (void)paths;
    return result;
}

std::vector<Party> partiesOf(const ReadResult& read)
{
    std::vector<Party> parties;
    for (const Invoice& invoice : read.invoices) {
        for (const Party* p : {&invoice.seller, &invoice.buyer}) {
            bool known = false;
            for (const Party& q : parties) known = known || q.id() == p->id();
            if (!known && !p->id().empty()) parties.push_back(*p);
        }
    }
    return parties;
}

ImportPlan planEntries(const ReadResult& read, const std::string& ownId)
{
    ImportPlan plan;
    (void)ownId;
    plan.leftOut = read.refused;
    plan.filesRead = read.filesRead;
    plan.invoicesRead = static_cast<int>(read.invoices.size());
    return plan;
}

} // namespace scad::invoice
