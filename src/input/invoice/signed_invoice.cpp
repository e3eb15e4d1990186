/*
 * Extracts and checks the XML carried in a CMS signed file, given as DER, Base64 or PEM.
 * looksSigned sniffs a file's first bytes. signedContent turns Base64 or PEM into DER, parses the
 * CMS structure, and requires signed data with at least one signer and embedded content. It then
 * verifies the signature and returns either the content or an Italian refusal reason. OpenSSL
 * objects are held by unique_ptr deleters, so every early return frees them.
 */
#include "input/invoice/signed_invoice.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <memory>

namespace scad::invoice {

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct CmsFree {
    void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};

bool isBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Base64 with any line ends, or a PEM block: the DER it holds, or empty
// when it is no Base64.
std::string base64ToDer(std::string_view text)
{
    // For PEM, only the lines between the header line and the "-----END" marker are kept; a block
    // missing either, or ending before its header line ends, gives no DER.
    if (text.starts_with("-----BEGIN")) {
        const auto first = text.find('\n');
        const auto last = text.find("-----END");
        if (first == std::string_view::npos || last == std::string_view::npos || last < first) return {};
        text = text.substr(first + 1, last - first - 1);
    }
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text) {
        if (isBlank(c)) continue;
        // Any other character means the text is not Base64, so the whole decode yields empty.
        if (!isBase64Char(c)) return {};
        clean.push_back(c);
    }
    // Whitespace is dropped first, so the length test counts only Base64 characters; every 4
    // characters decode to 3 bytes.
    if (clean.empty() || clean.size() % 4 != 0) return {};
    std::string der(clean.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()),
                                  reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (n < 0) return {};
    std::size_t padding = 0;
    if (clean.ends_with("==")) padding = 2;
    else if (clean.ends_with("=")) padding = 1;
    // EVP_DecodeBlock counts the padding bytes too: four characters ending in one "=" give n 3,
    // less 1, so 2 bytes.
    der.resize(static_cast<std::size_t>(n) - padding);
    return der;
}

} // namespace

bool looksSigned(std::string_view head)
{
    // DER: a SEQUENCE with a long length; Base64 of it starts "MI"; or PEM.
    if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x30 && (static_cast<unsigned char>(head[1]) & 0x80))
        return true;
    std::size_t i = 0;
    while (i < head.size() && isBlank(head[i])) ++i;
    // Leading blanks are skipped only for the text forms, since the DER test above needs the very
    // first byte.
    head.remove_prefix(i);
    return head.starts_with("MI") || head.starts_with("-----BEGIN");
}

std::variant<SignedContent, SignedRefusal> signedContent(std::string_view file)
{
    // Declared outside the branch because file is made to view it, and file must not outlive it.
    std::string decoded;
    // Anything that does not start with a SEQUENCE byte is taken as Base64 or PEM.
    if (!(file.size() >= 1 && static_cast<unsigned char>(file[0]) == 0x30)) {
        decoded = base64ToDer(file);
        if (decoded.empty()) return SignedRefusal{"non è un file firmato leggibile (né DER né Base64)"};
        file = decoded;
    }
    // Clears errors queued by earlier OpenSSL calls so they are not mixed with this call's errors;
    // the queue is cleared again after each failing step.
    ERR_clear_error();
    std::unique_ptr<BIO, BioFree> in(BIO_new_mem_buf(file.data(), static_cast<int>(file.size())));
    if (!in) return SignedRefusal{"memoria insufficiente per leggere il file firmato"};
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(d2i_CMS_bio(in.get(), nullptr));
    if (!cms) {
        ERR_clear_error();
        return SignedRefusal{"non è un file firmato leggibile (struttura CMS non valida)"};
    }
    // Only signed data is accepted, so enveloped data and other CMS types are refused.
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
        return SignedRefusal{"il file non contiene dati firmati"};
    if (sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms.get())) <= 0) return SignedRefusal{"il file non contiene alcuna firma"};
    const ASN1_OCTET_STRING* const* content = CMS_get0_content(cms.get());
    // A detached signature has no embedded content to return.
    if (!content || !*content) return SignedRefusal{"la firma non contiene il documento (firma separata)"};
    std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    if (!out) return SignedRefusal{"memoria insufficiente per leggere il file firmato"};
    // Integrity only: the content's digest against the signed one and the
    // signature against the signer's key; no chain, no trust list.
    const int ok = CMS_verify(cms.get(), nullptr, nullptr, nullptr, out.get(), CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY);
    // Failure is reported by the return value, and the error queue is cleared either way.
    ERR_clear_error();
    if (ok != 1) return SignedRefusal{"firma non valida: il file è stato alterato"};
    char* data = nullptr;
    // The data still belongs to out, so it is copied into the result before out is freed on
    // return.
    const long size = BIO_get_mem_data(out.get(), &data);
    return SignedContent{std::string(data, size > 0 ? static_cast<std::size_t>(size) : 0)};
}

} // namespace scad::invoice
