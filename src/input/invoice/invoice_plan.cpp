// From the invoices read to the register's entries for one company: which
// side each invoice is on, one entry per instalment, and the invoices that
// give none, with why.
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <map>
#include <utility>

#include "input/invoice/invoice_import.h"
#include "input/invoice/invoice_model.h"
#include "input/invoice/payment_methods.h"
#include "platform/text/cp1252.h"

namespace scad::invoice {

namespace {

constexpr std::size_t kDescriptionChars = 75;
constexpr std::size_t kDocumentNumberChars = 20;

// Documents that move no money between the two parties: the buyer's own
// integrations and self-invoices, filed for VAT alone.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kNoMoney = {{
    {"TD16", "integrazione della fattura per inversione contabile interna"},
    {"TD17", "integrazione o autofattura per acquisto di servizi dall'estero"},
    {"TD18", "integrazione per acquisto di beni intracomunitari"},
    {"TD19", "integrazione o autofattura per acquisto di beni ex art. 17 c.2"},
    {"TD20", "autofattura per regolarizzazione e integrazione delle fatture"},
    {"TD21", "autofattura per splafonamento"},
    {"TD22", "estrazione di beni da deposito IVA"},
    {"TD23", "estrazione di beni da deposito IVA con versamento dell'IVA"},
    {"TD27", "autofattura per autoconsumo o cessioni gratuite senza rivalsa"},
    {"TD28", "acquisto da San Marino con IVA"},
    {"TD29", "comunicazione per omessa o irregolare fatturazione"},
}};

bool isCreditNote(std::string_view type) { return type == "TD04" || type == "TD08"; }

// The text as the register holds it: Windows-1252 characters, at most
// `chars` of them, given back in UTF-8.
std::string registerText(std::string_view utf8, std::size_t chars)
{
    std::string cp = platform::utf8ToCp1252(utf8);
    if (cp.size() > chars) cp.resize(chars);
    return platform::cp1252ToUtf8(cp);
}

// The other party and how it pays or is paid, the method kept whole when
// the name must be cut.
std::string description(const std::string& name, const std::string& method)
{
    if (method.empty()) return registerText(name, kDescriptionChars);
    const std::string suffix = platform::utf8ToCp1252(" - " + paymentMethodWords(method));
    if (suffix.size() >= kDescriptionChars) return registerText(name + " - " + paymentMethodWords(method), kDescriptionChars);
    std::string cp = platform::utf8ToCp1252(name);
    if (cp.size() > kDescriptionChars - suffix.size()) cp.resize(kDescriptionChars - suffix.size());
    return platform::cp1252ToUtf8(cp + suffix);
}

double cents(double value) { return std::round(value * 100.0) / 100.0; }

std::string normalizedId(std::string_view id)
{
    std::string out;
    for (const char c : id)
        if (c != ' ') out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    return out;
}

bool isParty(const Party& p, const std::string& own)
{
    if (own.empty()) return false;
    return normalizedId(p.id()) == own || (!p.vatCode.empty() && normalizedId(p.vatCode) == own)
        || (!p.fiscalCode.empty() && normalizedId(p.fiscalCode) == own);
}

} // namespace

std::vector<Party> partiesOf(const ReadResult& read)
{
    std::vector<Party> parties;
    std::set<std::string> seen;
    for (const Invoice& invoice : read.invoices) {
        for (const Party* p : {&invoice.seller, &invoice.buyer}) {
            const std::string id = p->id();
            if (!id.empty() && seen.insert(id).second) parties.push_back(*p);
        }
    }
    return parties;
}

ImportPlan planEntries(const ReadResult& read, const std::string& ownId)
{
    ImportPlan plan;
    plan.leftOut = read.refused;
    plan.filesRead = read.filesRead;
    plan.invoicesRead = static_cast<int>(read.invoices.size());
    const std::string own = normalizedId(ownId);
    // The first source of each invoice, to collapse its copies.
    std::map<std::string, std::string> firstSeen;
    for (const Invoice& inv : read.invoices) {
        const std::string where = inv.source + " n. " + inv.number;
        const bool issued = isParty(inv.seller, own), received = isParty(inv.buyer, own);
        if (!issued && !received) {
            plan.leftOut.push_back({where, "l'azienda non è né cedente né cessionario di questa fattura", false});
            continue;
        }
        if (issued && received) {
            plan.leftOut.push_back({where, "autofattura: l'azienda è sia cedente sia cessionario, nessun pagamento tra le parti", false});
            continue;
        }
        const auto noMoney = std::find_if(kNoMoney.begin(), kNoMoney.end(),
                                          [&](const auto& t) { return t.first == inv.documentType; });
        if (noMoney != kNoMoney.end()) {
            plan.leftOut.push_back({where, std::string(noMoney->first) + ", " + std::string(noMoney->second)
                                               + ": non muove denaro tra le parti", false});
            continue;
        }
        const Party& other = issued ? inv.buyer : inv.seller;
        // A party without a name is known by its tax number.
        const std::string& otherName = other.name.empty() ? other.id() : other.name;
        // A credit note is owed the other way: a supplier's is to collect.
        const bool attivo = issued != isCreditNote(inv.documentType);
        const std::string key = (attivo ? "A|" : "P|") + other.id() + "|" + inv.number + "|" + std::to_string(inv.date);
        if (const auto [at, fresh] = firstSeen.emplace(key, inv.source); !fresh) {
            plan.leftOut.push_back({where, "già presente: la stessa fattura è anche in " + at->second, false});
            continue;
        }

        PlannedEntry base;
        base.documentNumber = registerText(inv.number, kDocumentNumberChars);
        base.documentDate = inv.date;
        base.documentTotal = cents(inv.total.value_or(inv.summaryTotal));
        base.otherPartyId = other.id();
        base.source = where;
        const auto add = [&](PlannedEntry e, double amount) {
            // A negative amount is owed the other way round.
            e.attivo = amount < 0 ? !attivo : attivo;
            e.amount = cents(std::fabs(amount));
            plan.entries.push_back(std::move(e));
        };
        if (!inv.hasPaymentData || inv.payments.empty()) {
            PlannedEntry e = base;
            e.dueDate = inv.date;
            e.toCheck = true;
            e.description = description(otherName, "");
            add(std::move(e), inv.total.value_or(inv.summaryTotal));
            continue;
        }
        for (const Payment& pay : inv.payments) {
            PlannedEntry e = base;
            e.description = description(otherName, pay.method);
            if (pay.due) {
                e.dueDate = *pay.due;
            } else if (pay.termsDays) {
                // Without its reference date the terms run from the document's, to check.
                e.dueDate = pay.termsFrom.value_or(inv.date) + *pay.termsDays;
                e.toCheck = !pay.termsFrom;
            } else {
                e.dueDate = inv.date;
                e.toCheck = true;
            }
            double amount = 0;
            if (pay.amount) {
                amount = *pay.amount;
            } else {
                e.toCheck = true;
                if (inv.payments.size() == 1) amount = inv.total.value_or(inv.summaryTotal);
            }
            add(std::move(e), amount);
        }
    }
    return plan;
}

} // namespace scad::invoice
