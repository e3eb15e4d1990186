/*
 * Picks the width an element is fitted to: its reference pixels, or else its millimetres converted
 * and rounded.
 */
#include "platform/report/report_definition.h"

#include <cmath>

namespace platform::report {

double Element::fittingWidthPx() const
{
    return referenceWidthPx > 0 ? referenceWidthPx : std::round(mmToPx(width));
}

} // namespace platform::report
