#pragma once
// The pictures of the preview's own commands where the desktop's icon theme
// has none, drawn on a 24 x 24 grid for drawnIcon().
#include <QPainter>
#include <QRectF>

namespace platform::qt {

// A sheet of paper with lines of text, within `r`.
void drawSheet(QPainter& p, QRectF r);
// A printer with a sheet in it.
void drawPrinter(QPainter& p);

} // namespace platform::qt
