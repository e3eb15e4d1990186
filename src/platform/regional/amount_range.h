#pragma once
// The amounts the program takes from the user: those the data file writes
// with two decimals and reads back exactly. A double holds 15 significant
// digits exactly; amounts up to 999999999999,99 leave room for the balance
// of two of them (up to 1999999999999,98, still 15 digits) to be written
// and read back exactly as well.
#include <string>

#include "platform/regional/regional_settings.h"

namespace platform {

inline constexpr double kLargestAmount = 999999999999.99;

// Finite and within -kLargestAmount..kLargestAmount.
bool amountInRange(double value);

// What the user is told when an amount is out of range, with the limits in
// the settings' form.
std::string amountRangeMessage(const RegionalSettings& rs = currentRegional());

} // namespace platform
