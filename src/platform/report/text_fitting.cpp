/*
 * Turns a text into the lines printed in a report box. fitLines cuts the text at CR, LF or CRLF
 * into paragraphs and feeds each one to a LineBreaker, which collects lines until the line limit
 * is reached. fitText first derives that limit from the box height through linesThatFit. Every
 * width test goes through lineFits, so the one-pixel slack and the unmeasured trailing spaces
 * apply to whole paragraphs, word runs and cut prefixes alike.
 */
#include "platform/report/text_fitting.h"

#include <cmath>

namespace platform::report {
namespace {

std::string_view withoutTrailingBlanks(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

class LineBreaker {
public:
    LineBreaker(const FontFace& font, double widthPx, std::size_t maxLines, const TextMeasurer& measurer)
        : font_(font), widthPx_(widthPx), maxLines_(maxLines), measurer_(measurer) {}

    // Once full, emit drops any further line and the loops here and in fitLines stop.
    bool full() const { return lines_.size() >= maxLines_; }

    // The current line is always a stretch of the paragraph, so candidates
    // are measured as views without building strings.
    void paragraph(std::string_view text)
    {
        if (fits(text)) {  // the usual case: one measurement
            emit(text);
            return;
        }
        // text[lineStart, lineEnd) is the line being built, and lineEnd always stands just after a
        // break character. Example with 7 px characters in a 20 px box: for "ab cd", "ab " fits
        // because its blank is not measured, but "ab cd" does not, so "ab " is emitted with its
        // blank and "cd" ends up as the last line.
        std::size_t lineStart = 0, lineEnd = 0;
        while (lineEnd < text.size() && !full()) {
            // The space or hyphen stays at the end of the line it closes, so a hyphen is printed
            // before the break.
            std::size_t wordEnd = text.find_first_of(" -", lineEnd);
            wordEnd = wordEnd == std::string_view::npos ? text.size() : wordEnd + 1;
            if (fits(text.substr(lineStart, wordEnd - lineStart))) {
                lineEnd = wordEnd;
                continue;
            }
            if (lineEnd > lineStart) {  // the word starts the next line
                emit(text.substr(lineStart, lineEnd - lineStart));
                lineStart = lineEnd;
            }
            // A word too wide for a line of its own: cut between characters.
            while (!full() && !fits(text.substr(lineStart, wordEnd - lineStart))) {
                const std::size_t n = longestFittingPrefix(text.substr(lineStart, wordEnd - lineStart));
                emit(text.substr(lineStart, n));
                lineStart += n;
            }
            // A tail of a cut word that fits stays open as the start of the current line, so the
            // words after it can join it.
            lineEnd = wordEnd;
        }
        if (lineEnd > lineStart)
            emit(text.substr(lineStart, lineEnd - lineStart));
    }

    std::vector<std::string> take() { return std::move(lines_); }

private:
    bool fits(std::string_view line) const { return lineFits(line, font_, widthPx_, measurer_); }

    void emit(std::string_view line)
    {
        if (!full())
            lines_.emplace_back(line);
    }

    // At least one character, so that a box narrower than any character
    // still lets the text go on.
    std::size_t longestFittingPrefix(std::string_view word) const
    {
        // Binary search in which mid rounds up, so low = mid always moves; for "abcde" with room
        // for two characters it returns 2.
        std::size_t low = 1, high = word.size();  // widths grow with length
        while (low < high) {
            const std::size_t mid = (low + high + 1) / 2;
            if (fits(word.substr(0, mid)))
                low = mid;
            else
                high = mid - 1;
        }
        return low;
    }

    const FontFace& font_;
    double widthPx_;
    std::size_t maxLines_;
    const TextMeasurer& measurer_;
    std::vector<std::string> lines_;
};

} // namespace

int linesThatFit(const FontFace& font, double heightPx, const TextMeasurer& measurer)
{
    const double lineHeight = measurer.lineHeight(font);
    if (lineHeight <= 0)
        return 0;
    // The small epsilon keeps a quotient that should be whole, but lands just below it, from
    // losing a line. A non-positive line height gives zero lines, and fitLines then returns
    // nothing.
    return static_cast<int>(std::floor(heightPx / lineHeight + 1e-9));
}

bool lineFits(std::string_view line, const FontFace& font, double widthPx, const TextMeasurer& measurer)
{
    return measurer.width(font, withoutTrailingBlanks(line)) + 1.0 <= widthPx;
}

std::vector<std::string> fitText(std::string_view text, const FontFace& font, FitBox box,
                                 const TextMeasurer& measurer)
{
    return fitLines(text, font, box.widthPx, linesThatFit(font, box.heightPx, measurer), measurer);
}

std::vector<std::string> fitLines(std::string_view text, const FontFace& font, double widthPx, int maxLines,
                                  const TextMeasurer& measurer)
{
    if (text.empty() || maxLines <= 0)
        return {};
    LineBreaker breaker(font, widthPx, static_cast<std::size_t>(maxLines), measurer);
    std::size_t start = 0;
    // start can equal the size after a trailing line break, so "ab\n" gives a second, empty
    // paragraph, which normally becomes an empty line.
    while (start <= text.size() && !breaker.full()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        breaker.paragraph(text.substr(start, end - start));
        if (end == text.size())
            break;
        // CRLF counts as one break, while LF followed by CR counts as two.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return breaker.take();
}

} // namespace platform::report
