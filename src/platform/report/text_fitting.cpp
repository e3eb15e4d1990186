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
    LineBreaker(const FontSpec& font, double widthPx, std::size_t maxLines, const TextMeasurer& measurer)
        : font_(font), widthPx_(widthPx), maxLines_(maxLines), measurer_(measurer) {}

    bool full() const { return lines_.size() >= maxLines_; }

    void paragraph(std::string_view text)
    {
        if (fits(text)) {  // the usual case: one measurement
            emit(std::string(text));
            return;
        }
        std::string line;
        std::size_t start = 0;
        while (start < text.size() && !full()) {
            std::size_t end = text.find_first_of(" -", start);
            end = end == std::string_view::npos ? text.size() : end + 1;
            const std::string_view word = text.substr(start, end - start);
            start = end;

            if (fits(line + std::string(word))) {
                line += word;
                continue;
            }
            if (!line.empty()) {
                emit(std::move(line));
                line.clear();
                if (full())
                    return;
            }
            line = cutOverlongWord(word);
        }
        if (!full())
            emit(std::move(line));
    }

    std::vector<std::string> take() { return std::move(lines_); }

private:
    bool fits(std::string_view line) const { return lineFits(line, font_, widthPx_, measurer_); }

    void emit(std::string line)
    {
        if (!full())
            lines_.push_back(std::move(line));
    }

    // Emits the leading pieces of a word too wide for a line of its own and
    // returns the rest, which starts the next line.
    std::string cutOverlongWord(std::string_view word)
    {
        while (!fits(word) && !full()) {
            std::size_t n = 0;
            while (n < word.size() && fits(word.substr(0, n + 1)))
                ++n;
            if (n == 0)
                n = 1;  // not even one character fits: still make progress
            emit(std::string(word.substr(0, n)));
            word.remove_prefix(n);
        }
        return full() ? std::string() : std::string(word);
    }

    const FontSpec& font_;
    double widthPx_;
    std::size_t maxLines_;
    const TextMeasurer& measurer_;
    std::vector<std::string> lines_;
};

} // namespace

int linesThatFit(const FontSpec& font, double heightPx, const TextMeasurer& measurer)
{
    const double lineHeight = measurer.lineHeight(font);
    if (lineHeight <= 0)
        return 0;
    return static_cast<int>(std::floor(heightPx / lineHeight + 1e-9));
}

bool lineFits(std::string_view line, const FontSpec& font, double widthPx, const TextMeasurer& measurer)
{
    return measurer.width(font, withoutTrailingBlanks(line)) + 1.0 <= widthPx;
}

std::vector<std::string> fitText(std::string_view text, const FontSpec& font, FitBox box,
                                 const TextMeasurer& measurer)
{
    return fitLines(text, font, box.widthPx, linesThatFit(font, box.heightPx, measurer), measurer);
}

std::vector<std::string> fitLines(std::string_view text, const FontSpec& font, double widthPx, int maxLines,
                                  const TextMeasurer& measurer)
{
    if (text.empty() || maxLines <= 0)
        return {};
    LineBreaker breaker(font, widthPx, static_cast<std::size_t>(maxLines), measurer);
    std::size_t start = 0;
    while (start <= text.size() && !breaker.full()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        breaker.paragraph(text.substr(start, end - start));
        if (end == text.size())
            break;
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return breaker.take();
}

} // namespace platform::report
