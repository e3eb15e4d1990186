#include "platform/report/text_measurer.h"

#include <cmath>

namespace platform::report {

double FixedWidthMeasurer::width(const FontSpec& font, std::string_view text) const
{
    return advance(font) * static_cast<double>(text.size());
}

double FixedWidthMeasurer::advance(const FontSpec& font)
{
    return std::round(0.6 * font.pixelSize());
}

double FixedWidthMeasurer::lineHeight(const FontSpec& font) const
{
    return 1.15 * font.pixelSize();
}

} // namespace platform::report
