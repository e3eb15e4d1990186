#pragma once
// The core's regional settings read from a Qt locale: the order of day,
// month and year and the separator of its short date format, and its
// decimal separator. The C and POSIX locales, and any locale whose short
// date or decimal separator the core cannot hold, give the Italian settings.
#include <QLocale>

#include "platform/regional/regional_settings.h"

namespace platform::qt {

RegionalSettings regionalFromLocale(const QLocale& locale);
// Reads QLocale::system() and installs it with setCurrentRegional().
void installRegionalFromSystem();

} // namespace platform::qt
