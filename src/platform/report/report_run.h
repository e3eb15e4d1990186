#pragma once
// One run of a report: the title band at the top of the first page, then
// the detail band once per row, starting a new page whenever the band no
// longer fits above the bottom margin. The run can be taken in slices
// (step) so that a window can show the first pages while later ones are
// still being made; every output (preview, printer, PDF) comes from here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/report_data_source.h"
#include "platform/report/report_definition.h"
#include "platform/report/report_document.h"
#include "platform/report/text_measurer.h"

namespace platform::report {

class ReportRun {
public:
    // `source` and `measurer` must outlive the run; the report is copied.
    ReportRun(const Report& report, ReportDataSource& source, const TextMeasurer& measurer);
    // The same, the run owning its rows.
    ReportRun(const Report& report, std::unique_ptr<ReportDataSource> source, const TextMeasurer& measurer);
    ~ReportRun();
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

    // Prints up to `maxRows` detail rows; true once the run is complete.
    bool step(std::size_t maxRows);
    void runToEnd();
    bool finished() const { return finished_; }

    std::size_t rowsPrinted() const { return rowsPrinted_; }
    // Rows printed x 100 / record count at the start, 100 when finished.
    int progressPercent() const;

    const Document& document() const { return document_; }
    Document& document() { return document_; }

private:
    struct PreparedElement;
    struct PreparedBand;
    PreparedBand prepare(const Band& band);
    void begin();
    void newPage();
    void printBand(const PreparedBand& band, bool withData);

    Report report_;
    std::unique_ptr<ReportDataSource> ownedSource_;
    ReportDataSource& source_;
    const TextMeasurer& measurer_;
    Document document_;
    std::vector<PreparedBand> titleBands_, detailBands_;

    // Layout positions in hundredths of a millimetre, so that the page
    // arithmetic is exact.
    std::int64_t position_ = 0, pageBottom_ = 0, pageTop_ = 0;
    std::size_t total_ = 0, rowsPrinted_ = 0;
    bool started_ = false, finished_ = false;
    std::string scratch_;
};

// Whole hundredths of a millimetre.
std::int64_t toHundredths(double mm);

} // namespace platform::report
