// libFuzzer target: any bytes as a signed invoice (.xml.p7m). Its content
// comes out only when the signature holds; otherwise a reason, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "input/invoice/signed_invoice.h"
#include "input/invoice/xml_invoice_reader.h"

using namespace scad::invoice;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto opened = signedContent(bytes);
    if (const auto* no = std::get_if<SignedRefusal>(&opened)) {
        if (no->reason.empty()) std::abort();
        return 0;
    }
    const std::string& content = std::get<SignedContent>(opened).content;
    if (content.size() > size) std::abort();  // the content is inside the file
    (void)readInvoiceXml("fuzz.xml.p7m", content.data(), content.size());
    return 0;
}
