#pragma once
// The content of a signed invoice (.xml.p7m, CMS SignedData in DER or in
// Base64 with or without line ends), taken out after its integrity is
// checked against the signature. The signer's certificate is not checked
// against any trust list: the file is known unaltered, not legally valid.
#include <string>
#include <string_view>
#include <variant>

namespace scad::invoice {

struct SignedContent {
    std::string content;  // the signed bytes: the invoice's XML
};
struct SignedRefusal {
    std::string reason;   // Italian, e.g. "firma non valida: il file è stato alterato"
};

std::variant<SignedContent, SignedRefusal> signedContent(std::string_view file);

// Whether the bytes look like a signed file rather than XML or an archive.
bool looksSigned(std::string_view head);

} // namespace scad::invoice
