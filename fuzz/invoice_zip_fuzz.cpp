// libFuzzer target: any bytes as a ZIP archive of invoices, read in memory
// as an archive found inside another. Every refusal says why; never a
// crash, a hang or memory past the archive's bounds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "input/invoice/invoice_collector.h"

using namespace scad::invoice;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReadResult read;
    InvoiceCollector collector(read);
    collector.readContent("fuzz.zip", bytes, 0, true);
    for (const LeftOut& l : read.refused)
        if (l.reason.empty() || l.source.empty()) std::abort();
    return 0;
}
