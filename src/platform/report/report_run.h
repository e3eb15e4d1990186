#pragma once
// One run of a report: the title band at the top of the first page, then
// the detail band once per row, starting a new page whenever the band no
// longer fits above the bottom margin. Bands have fixed heights, so the run
// first walks the rows to find where each page begins (cheap: no text is
// read or measured), and lays a page out only when it is asked for. The
// walk can be taken in slices (step) so that a window can show the first
// pages while later ones are still being counted; every output (preview,
// printer, PDF) comes from here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/report_data_source.h"
#include "platform/report/report_definition.h"
#include "platform/report/report_document.h"
#include "platform/report/report_pages.h"
#include "platform/report/text_measurer.h"

namespace platform::report {

class ReportRun final : public ReportPages {
public:
    // `source` and `measurer` must outlive the run; the report is copied.
    ReportRun(const Report& report, ReportDataSource& source, const TextMeasurer& measurer);
    // The same, the run owning its rows.
    ReportRun(const Report& report, std::unique_ptr<ReportDataSource> source, const TextMeasurer& measurer);
    ~ReportRun() override;
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

    // Walks up to `maxRows` more rows; true once every page is known.
    bool step(std::size_t maxRows);
    void runToEnd();
    bool finished() const { return finished_; }

    std::size_t rowsPrinted() const { return rowsPrinted_; }
    // Rows walked x 100 / record count at the start, 100 when finished.
    int progressPercent() const;

    // Pages begun so far; the count is final once the run has finished. A
    // page is complete once the next one has begun or the run has finished.
    std::size_t pageCount() const override { return pageStarts_.size(); }
    // Lays page `index` out (< pageCount()); the last page made is kept, so
    // asking again for it costs nothing.
    const Page& page(std::size_t index) override;
    const Document& format() const override { return format_; }

    // Every page laid out into one document (runs the walk to its end
    // first): for small reports and for tests.
    Document layOutAll();

private:
    struct PreparedElement;
    struct PreparedBand;
    // Where a page begins: the row, and the detail band of that row.
    struct PageStart {
        std::size_t row = 0;
        std::size_t band = 0;
    };
    PreparedBand prepare(const Band& band);
    void begin();
    void printBand(const PreparedBand& band, bool withData);
    void printWholeText(const PreparedElement& e, float x, float y, std::string_view whole);
    void moveSourceTo(std::size_t row);

    Report report_;
    std::unique_ptr<ReportDataSource> ownedSource_;
    ReportDataSource& source_;
    const TextMeasurer& measurer_;
    Document format_;
    std::vector<PreparedBand> titleBands_, detailBands_;
    std::vector<PageStart> pageStarts_;

    // Layout positions in hundredths of a millimetre, so that the page
    // arithmetic is exact. walkPosition_ is the walk's, position_ the one
    // of the page being laid out.
    std::int64_t walkPosition_ = 0, position_ = 0, pageBottom_ = 0, pageTop_ = 0;
    std::size_t total_ = 0, rowsPrinted_ = 0;
    std::size_t sourceRow_ = 0;  // the row the source stands on
    bool started_ = false, finished_ = false;

    Page laidOut_;
    std::optional<std::size_t> laidOutIndex_;  // the complete page held in laidOut_
    std::string scratch_;
};

// Whole hundredths of a millimetre.
std::int64_t toHundredths(double mm);

} // namespace platform::report
