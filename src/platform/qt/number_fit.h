#pragma once
// A number too wide for its place is never shown cut, which would show
// another number: it shows as '#' marks filling the place, as spreadsheets
// do, and the place's hint gives it whole.
#include <QFontMetrics>
#include <QString>

namespace platform::qt {

bool numberFits(const QString& number, const QFontMetrics& metrics, int width);

// `number` when it fits in `width` pixels, else as many '#' as fit.
QString shownNumber(const QString& number, const QFontMetrics& metrics, int width);

} // namespace platform::qt
