#pragma once
// The payment methods of the FatturaPA code list (ModalitaPagamento), in
// the words an entry's description uses.
#include <string>
#include <string_view>

namespace scad::invoice {

// "MP05" -> "bonifico"; a code outside the list -> the code itself.
std::string paymentMethodWords(std::string_view code);

} // namespace scad::invoice
