#pragma once
// Widths of text in a report font, in pixels at 96 dpi. The painting side
// measures with the real font; FixedWidthMeasurer gives the core a
// deterministic stand-in with Courier-like metrics.
#include <string_view>

#include "platform/report/report_definition.h"

namespace platform::report {

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // `text` is single-byte Windows-1252.
    virtual double width(const FontFace& font, std::string_view text) const = 0;
    // The same for a UTF-8 text; by default as its Windows-1252 form.
    virtual double widthUtf8(const FontFace& font, std::string_view utf8Text) const;
    // Distance from one line's top to the next line's top.
    virtual double lineHeight(const FontFace& font) const = 0;
};

// Every character advances 0.6 of the character height (Courier's advance)
// rounded to whole pixels, as a hinted face does at 96 dpi (7 px at 12 px,
// 10 px at 16 px); a line is 1.15 character heights tall.
class FixedWidthMeasurer final : public TextMeasurer {
public:
    double width(const FontFace& font, std::string_view text) const override;
    double lineHeight(const FontFace& font) const override;
    static double advance(const FontFace& font);
};

} // namespace platform::report
