#pragma once
// A number too wide for its place is never shown cut, which would show
// another number: it shows as '#' marks filling the place, as spreadsheets
// do, and the place's hint gives it whole. A text shows cut with a mark.
#include <QFontMetrics>
#include <QString>

namespace platform::qt {

bool numberFits(const QString& number, const QFontMetrics& metrics, int width);

// `number` when it fits in `width` pixels, else as many '#' as fit.
QString shownNumber(const QString& number, const QFontMetrics& metrics, int width);

// A text too wide for its place ends in "…" where it is cut, so that the
// cut shows; the place's hint gives it whole, as for numbers.
QString shownText(const QString& text, const QFontMetrics& metrics, int width);

} // namespace platform::qt
