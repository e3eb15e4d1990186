#include "platform/report/report_definition.h"

#include <cmath>

namespace platform::report {

double Element::fittingWidthPx() const
{
    return referenceWidthPx > 0 ? referenceWidthPx : std::round(mmToPx(width));
}

const Band* Report::findBand(std::string_view bandName) const
{
    for (const Band& band : bands)
        if (band.name == bandName)
            return &band;
    return nullptr;
}

const Element* Report::findElement(std::string_view elementName) const
{
    for (const Band& band : bands)
        for (const Element& element : band.elements)
            if (element.name == elementName)
                return &element;
    return nullptr;
}

} // namespace platform::report
