/*
 * Lays out a report in two passes over the data source. step() walks the records using only band
 * heights in hundredths of a mm, and records in pageStarts_ the row and band where each page
 * begins. page() then prints one page on demand: it seeks the source back to that start and prints
 * bands into laidOut_ until the next page's start. The walk (walkPosition_) and the printing
 * (position_) add the same heights from the same top, so printed pages match the recorded breaks.
 * sourceRow_ follows the source's cursor, so a seek happens only when the cursor is elsewhere.
 */
#include "platform/report/report_run.h"

#include <algorithm>
#include <cmath>

#include "platform/report/text_fitting.h"

namespace platform::report {

// Positions are summed as integer hundredths, so many band heights add up without float drift;
// 12.5 mm becomes 1250.
std::int64_t toHundredths(double mm)
{
    return std::llround(mm * 100.0);
}

struct ReportRun::PreparedElement {
    ElementKind kind = ElementKind::Label;
    std::uint16_t style = 0;
    float left = 0, top = 0, width = 0;  // mm within the band
    float lineHeight = 0;                // mm
    FontFace font;
    double fittingWidthPx = 0;
    int maxLines = 0;
    // The source's field index; printBand prints nothing for an element whose index is negative.
    int field = -1;
    bool neverCut = false;
    std::vector<std::string> fixedLines;  // labels: fitted once
};

struct ReportRun::PreparedBand {
    std::int64_t height = 0;  // hundredths of a mm
    std::vector<PreparedElement> elements;
};

ReportRun::ReportRun(const Report& report, ReportDataSource& source, const TextMeasurer& measurer)
    : report_(report), source_(source), measurer_(measurer)
{
    format_.title = report_.title;
    format_.pageWidth = report_.page.pageWidth();
    format_.pageHeight = report_.page.pageHeight();
    // Title bands print only at the top of the first page; the others repeat, in order, for every
    // record.
    for (const Band& band : report_.bands)
        (band.kind == BandKind::Title ? titleBands_ : detailBands_).push_back(prepare(band));
    pageTop_ = toHundredths(report_.page.topMargin);
    pageBottom_ = toHundredths(report_.page.pageHeight() - report_.page.bottomMargin);
}

// The delegated constructor takes *source while the pointer still owns it; moving it afterwards
// keeps the referenced source alive as long as the run.
ReportRun::ReportRun(const Report& report, std::unique_ptr<ReportDataSource> source, const TextMeasurer& measurer)
    : ReportRun(report, *source, measurer)
{
    ownedSource_ = std::move(source);
}

ReportRun::~ReportRun() = default;

ReportRun::PreparedBand ReportRun::prepare(const Band& band)
{
    PreparedBand prepared;
    prepared.height = toHundredths(band.height);
    for (const Element& element : band.elements) {
        PreparedElement p;
        p.kind = element.kind;
        p.left = static_cast<float>(element.left);
        p.top = static_cast<float>(element.top);
        p.width = static_cast<float>(element.width);
        p.font = element.font;
        ItemStyle style{element.font, element.color, element.alignment, 0};
        if (element.kind == ElementKind::HorizontalLine) {
            style = ItemStyle{};
            style.color = element.color;
            style.penWidthMm = pxToMm(element.penWidthPx);
            // The line is drawn at the middle of its element's height: top 10 mm with height 2 mm
            // gives 11 mm.
            p.top = static_cast<float>(element.top + element.height / 2);
        } else {
            p.lineHeight = static_cast<float>(pxToMm(measurer_.lineHeight(element.font)));
            p.fittingWidthPx = element.fittingWidthPx();
            p.maxLines = linesThatFit(element.font, mmToPx(element.height), measurer_);
        }
        // A caption does not change per record, so it is fitted here once and only copied when
        // printed.
        if (element.kind == ElementKind::Label) {
            if (element.autoSize) {
                // Sized to its caption and never split; it keeps its left edge.
                p.width = static_cast<float>(pxToMm(measurer_.width(element.font, element.caption)));
                p.fixedLines = {element.caption};
            } else {
                p.fixedLines = fitLines(element.caption, element.font, p.fittingWidthPx, p.maxLines, measurer_);
            }
        }
        if (element.kind == ElementKind::DataText) {
            p.field = source_.fieldIndex(element.fieldName);
            p.neverCut = element.neverCut;
        }
        p.style = format_.styleIndex(style);
        prepared.elements.push_back(std::move(p));
    }
    return prepared;
}

void ReportRun::begin()
{
    started_ = true;
    total_ = source_.recordCount();
    // The walk starts below the top margin and the title bands, which take space on the first page
    // only.
    pageStarts_.push_back(PageStart{});
    walkPosition_ = pageTop_;
    for (const PreparedBand& band : titleBands_)
        walkPosition_ += band.height;
    source_.first();
    sourceRow_ = 0;
}

void ReportRun::printBand(const PreparedBand& band, bool withData)
{
    Page& page = laidOut_;
    const float bandLeft = static_cast<float>(report_.page.leftMargin);
    // position_ is in hundredths of a mm, so 2540 gives a band top of 25.4 mm.
    const float bandTop = static_cast<float>(position_) / 100.0f;
    for (const PreparedElement& e : band.elements) {
        const float x = bandLeft + e.left;
        const float y = bandTop + e.top;
        if (e.kind == ElementKind::HorizontalLine) {
            page.addLine(e.style, x, y, e.width);
            continue;
        }
        // Line i goes i line heights below the element's top; an empty line prints nothing but
        // keeps its slot.
        auto addLines = [&](const std::vector<std::string>& lines) {
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (!lines[i].empty())
                    page.addText(e.style, x, y + e.lineHeight * static_cast<float>(i), e.width, e.lineHeight, lines[i]);
        };
        if (e.kind == ElementKind::Label) {
            addLines(e.fixedLines);
            continue;
        }
        // Labels print in title bands too (withData false); a data element needs a record, a field
        // and room for one line.
        if (!withData || e.field < 0 || e.maxLines <= 0)
            continue;
        scratch_.clear();
        try {
            source_.appendDisplayText(scratch_, e.field);
        } catch (...) {
            continue;  // a field whose text cannot be read prints blank
        }
        if (scratch_.empty())
            continue;
        // When the source holds the exact text, the single-byte approximation in scratch_ only
        // guides line breaking.
        if (const std::string* whole = source_.wholeText(e.field)) {
            printWholeText(e, x, y, *whole);
            continue;
        }
        const bool oneLine = scratch_.find_first_of("\r\n") == std::string::npos;
        // A line that must not be cut keeps the box as designed even when it
        // is wider: it is printed condensed to it, not over its neighbour.
        if (oneLine && (e.neverCut || lineFits(scratch_, e.font, e.fittingWidthPx, measurer_)))
            page.addText(e.style, x, y, e.width, e.lineHeight, scratch_);
        else
            addLines(fitLines(scratch_, e.font, e.fittingWidthPx, e.maxLines, measurer_));
    }
    // The band's designed height is added whatever was printed, the same amount step() counted for
    // it.
    position_ += band.height;
}

// A text the source holds only approximately (scratch_, one byte for each
// character of `whole`), printed whole: its lines are broken as those of
// the approximation, each then taken from the whole text.
void ReportRun::printWholeText(const PreparedElement& e, float x, float y, std::string_view whole)
{
    // UTF-8 continuation bytes (10xxxxxx) are skipped, so "né" (n, 0xC3, 0xA9) gives starts 0, 1,
    // 3 and then the end, 3.
    std::vector<std::size_t> starts;  // the byte each character starts at, and the end
    for (std::size_t i = 0; i < whole.size(); ++i)
        if ((static_cast<unsigned char>(whole[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(whole.size());
    Page& page = laidOut_;
    const bool oneLine = scratch_.find_first_of("\r\n") == std::string::npos;
    if (oneLine && (e.neverCut || measurer_.widthUtf8(e.font, whole) + 1.0 <= e.fittingWidthPx)) {
        page.addWholeText(e.style, x, y, e.width, e.lineHeight, whole);
        return;
    }
    const std::vector<std::string> lines = fitLines(scratch_, e.font, e.fittingWidthPx, e.maxLines, measurer_);
    std::size_t from = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        const float lineY = y + e.lineHeight * static_cast<float>(i);
        // Each line is found in scratch_ after the previous one and mapped to a byte range of
        // `whole` through starts. When the line is not found, or the counts show that one byte per
        // character does not hold, the approximate line is printed instead.
        const std::size_t at = scratch_.find(lines[i], from);
        if (at == std::string::npos || starts.size() != scratch_.size() + 1) {
            page.addText(e.style, x, lineY, e.width, e.lineHeight, lines[i]);
            continue;
        }
        from = at + lines[i].size();
        page.addWholeText(e.style, x, lineY, e.width, e.lineHeight,
                          whole.substr(starts[at], starts[from] - starts[at]));
    }
}

void ReportRun::moveSourceTo(std::size_t row)
{
    if (sourceRow_ != row) {
        source_.seek(row);
        sourceRow_ = row;
    }
}

bool ReportRun::step(std::size_t maxRows)
{
    if (finished_)
        return true;
    if (!started_)
        begin();
    // page() may have moved the source, so the walk resumes at the first record not yet walked.
    moveSourceTo(rowsPrinted_);
    for (std::size_t n = 0; n < maxRows && !source_.eof(); ++n) {
        for (std::size_t b = 0; b < detailBands_.size(); ++b) {
            const std::int64_t height = detailBands_[b].height;
            // A band taller than a whole page is printed anyway, alone on it,
            // rather than starting empty pages for ever.
            if (walkPosition_ + height > pageBottom_ && walkPosition_ > pageTop_) {
                // A break can fall between bands of one record. For example, with top 1000 and
                // bottom 28700, a walk at 28000 plus a band of 1000 reaches 29000, so that band
                // opens a new page and the walk becomes 2000.
                pageStarts_.push_back(PageStart{rowsPrinted_, b});
                walkPosition_ = pageTop_;
            }
            walkPosition_ += height;
        }
        ++rowsPrinted_;
        source_.next();
        ++sourceRow_;
    }
    if (source_.eof()) {
        finished_ = true;
        source_.finished();
    }
    return finished_;
}

void ReportRun::runToEnd()
{
    // Walks 65536 records per step until step() reports the end.
    while (!step(1 << 16)) {
    }
}

const Page& ReportRun::page(std::size_t index)
{
    // Only the last complete page laid out is kept, so asking again for it costs nothing.
    if (laidOutIndex_ == index)
        return laidOut_;
    laidOutIndex_.reset();
    laidOut_.clear();
    if (index >= pageStarts_.size())
        return laidOut_;
    const PageStart start = pageStarts_[index];
    // While the walk is still running, the last known page may still gain rows, so it is laid out
    // up to the rows walked so far and not cached.
    const bool complete = finished_ || index + 1 < pageStarts_.size();
    const PageStart end = index + 1 < pageStarts_.size() ? pageStarts_[index + 1] : PageStart{rowsPrinted_, 0};
    position_ = pageTop_;
    if (index == 0)
        for (const PreparedBand& band : titleBands_)
            printBand(band, false);
    std::size_t row = start.row, band = start.band;
    if (!detailBands_.empty() && (row < end.row || band < end.band))
        moveSourceTo(row);
    // Prints bands while (row, band), compared row first, comes before the next page's start;
    // after a record's last band the source moves to the next record.
    while (!detailBands_.empty() && (row < end.row || (row == end.row && band < end.band))) {
        printBand(detailBands_[band], true);
        if (++band == detailBands_.size()) {
            band = 0;
            ++row;
            source_.next();
            ++sourceRow_;
        }
    }
    if (complete)
        laidOutIndex_ = index;
    return laidOut_;
}

Document ReportRun::layOutAll()
{
    runToEnd();
    // The copy brings the title, page size and styles; each page is then laid out and copied in.
    Document document = format_;
    for (std::size_t p = 0; p < pageCount(); ++p)
        document.addPage() = page(p);
    return document;
}

int ReportRun::progressPercent() const
{
    if (finished_)
        return 100;
    if (total_ == 0)
        return 0;
    // Held below 100 until the run is finished: 500 of 1000 rows give 50, and an empty source
    // shows 0.
    return static_cast<int>(std::min<std::size_t>(99, rowsPrinted_ * 100 / total_));
}

} // namespace platform::report
