#pragma once
// The pages of a report as the outputs take them (screen, printer, PDF,
// page file): their count and each page in turn, laid out when it is asked
// for. A long register need not be held laid out whole in memory.
#include <cstddef>

#include "platform/report/report_document.h"

namespace platform::report {

class ReportPages {
public:
    virtual ~ReportPages() = default;
    // Title, page size and item styles; its own page list is not used.
    virtual const Document& format() const = 0;
    virtual std::size_t pageCount() const = 0;
    // Page `index` (< pageCount()); the reference holds until the next call.
    virtual const Page& page(std::size_t index) = 0;
};

// Pages already laid out, as they stand.
class DocumentPages final : public ReportPages {
public:
    explicit DocumentPages(const Document& document) : document_(document) {}
    const Document& format() const override { return document_; }
    std::size_t pageCount() const override { return document_.pageCount(); }
    const Page& page(std::size_t index) override { return document_.page(index); }

private:
    const Document& document_;
};

} // namespace platform::report
