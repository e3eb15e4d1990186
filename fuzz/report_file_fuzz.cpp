// libFuzzer target: any bytes as a saved report (.srp). Reading gives the
// pages or an error, never a crash; the pages read hold only finite sizes
// and positions (the preview, printer and PDF turn them into pixels and
// points); and they write back to text that reads to pages writing the
// same text again.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/report/report_file.h"

using namespace platform::report;

namespace {

bool allFinite(const Document& doc)
{
    if (!std::isfinite(doc.pageWidth) || !std::isfinite(doc.pageHeight)) return false;
    for (const ItemStyle& style : doc.styles())
        if (!std::isfinite(style.font.pointSize) || !std::isfinite(style.penWidthMm)) return false;
    for (std::size_t p = 0; p < doc.pageCount(); ++p)
        for (const Item& item : doc.page(p).items())
            if (!std::isfinite(item.x) || !std::isfinite(item.y) || !std::isfinite(item.width)
                || !std::isfinite(item.height))
                return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const platform::FileResult<Document> first = readReport(std::string(reinterpret_cast<const char*>(data), size));
    if (!first.ok()) {
        if (first.error().message.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    if (!allFinite(first.value())) std::abort();
    const std::string once = writeReport(first.value());
    const platform::FileResult<Document> second = readReport(once);
    if (!second.ok()) std::abort();
    if (writeReport(second.value()) != once) std::abort();
    return 0;
}
