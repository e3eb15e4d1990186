/*
 * Accepts finite amounts up to kLargestAmount either way, and builds the message showing both
 * limits formatted by the given settings.
 */
#include "platform/regional/amount_range.h"

#include <cmath>

namespace platform {

bool amountInRange(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kLargestAmount;
}

std::string amountRangeMessage(const RegionalSettings& rs)
{
    return "Importo fuori dai limiti: sono ammessi importi da " + formatAmount(-kLargestAmount, rs) + " a "
           + formatAmount(kLargestAmount, rs) + ".";
}

} // namespace platform
