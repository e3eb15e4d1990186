#include "platform/report/text_measurer.h"

#include <cmath>

namespace platform::report {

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
