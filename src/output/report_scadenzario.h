#pragma once
// The print report of the whole register (`QRSTScad`): a title band with
// the heading and the column captions between two grey lines, and a detail
// band with one line per schedule entry.
#include "platform/report/report_definition.h"

namespace output {

inline constexpr const char* kReportTitle = "STAMPA SCADENZARIO";

// Bands `QRBand1` (title) and `QRBand2` (detail); elements `QRLTipo`,
// `QRShape1`, `QRShape2`, `QRLabel3`..`QRLabel7`, `QRDBText1`..`QRDBText7`.
platform::report::Report makeQRSTScad();

} // namespace output
