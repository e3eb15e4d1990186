/*
 * Turns a FatturaPA ModalitaPagamento code into the Italian words used in entry descriptions, by a
 * linear search of a fixed table.
 */
#include "input/invoice/payment_methods.h"

#include <array>
#include <utility>

namespace scad::invoice {

std::string paymentMethodWords(std::string_view code)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kWords = {{
        {"MP01", "contanti"},
        {"MP02", "assegno"},
        {"MP03", "assegno circolare"},
        {"MP04", "contanti presso Tesoreria"},
        {"MP05", "bonifico"},
        {"MP06", "vaglia cambiario"},
        {"MP07", "bollettino bancario"},
        {"MP08", "carta di pagamento"},
        {"MP09", "RID"},
        {"MP10", "RID utenze"},
        {"MP11", "RID veloce"},
        {"MP12", "RiBa"},
        {"MP13", "MAV"},
        {"MP14", "quietanza erario"},
        {"MP15", "giroconto su conti di contabilità speciale"},
        {"MP16", "domiciliazione bancaria"},
        {"MP17", "domiciliazione postale"},
        {"MP18", "bollettino postale"},
        {"MP19", "SEPA Direct Debit"},
        {"MP20", "SEPA Direct Debit CORE"},
        {"MP21", "SEPA Direct Debit B2B"},
        {"MP22", "trattenuta su somme già riscosse"},
        {"MP23", "PagoPA"},
    }};
    // The match is exact and case-sensitive, so "mp05" is not found.
    for (const auto& [c, words] : kWords)
        if (c == code) return std::string(words);
    // An unknown or empty code comes back unchanged, so a description still shows it.
    return std::string(code);
}

} // namespace scad::invoice
