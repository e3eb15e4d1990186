/*
 * Measures report text. widthUtf8 converts the text to Windows-1252 and measures that. The
 * fixed-width measurer multiplies the byte count by a whole-pixel advance; for example, a 16 px
 * font gives 10 px per character.
 */
#include "platform/report/text_measurer.h"

#include <cmath>

#include "platform/text/cp1252.h"

namespace platform::report {

double TextMeasurer::widthUtf8(const FontFace& font, std::string_view utf8Text) const
{
    return width(font, utf8ToCp1252(utf8Text));
}

double FixedWidthMeasurer::width(const FontFace& font, std::string_view text) const
{
    return advance(font) * static_cast<double>(text.size());
}

double FixedWidthMeasurer::advance(const FontFace& font)
{
    return std::round(0.6 * font.pixelSize());
}

double FixedWidthMeasurer::lineHeight(const FontFace& font) const
{
    return 1.15 * font.pixelSize();
}

} // namespace platform::report
