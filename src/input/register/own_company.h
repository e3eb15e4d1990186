#pragma once
// Which company the register is kept for: the VAT number (or fiscal code)
// that decides whether an invoice is issued (attivo) or received
// (passivo). Asked at the first import and remembered beside the register:
// in a small file next to the data file, or, for a register on a server,
// in the server's settings, for the whole office.
#include <optional>
#include <string>
#include <string_view>

namespace scad::invoice {

// The file beside the data file that names the company.
extern const std::string OwnCompanyFileName;  // "Scaddata.azienda"

// `text` as a party's id ("IT01234567890", or a fiscal code): upper case,
// blanks left out, eleven digits alone taken as an Italian VAT number.
// None when it cannot be one.
std::optional<std::string> NormalCompanyId(std::string_view text);

// What is remembered for the register of `programDir`. `error` (Italian)
// is set when it could not be read: the server away, a file not ours.
struct RememberedCompany {
    std::optional<std::string> id;
    std::string error;
};
RememberedCompany ReadOwnCompany(const std::string& programDir);
// Remembers `id` for the register of `programDir`; returns "" or why it
// could not (Italian).
std::string WriteOwnCompany(const std::string& programDir, const std::string& id);

} // namespace scad::invoice
