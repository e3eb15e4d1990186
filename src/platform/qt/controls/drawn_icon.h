#pragma once
// Toolbar icons that stay sharp at any scale: the desktop theme's own icon
// where it has one, else one drawn by code, painted afresh at the size and
// device pixel ratio it is shown at instead of scaled from one bitmap.
#include <QIcon>

#include <functional>

class QPainter;

namespace platform::qt {

// `draw` paints on a 24 x 24 grid with a dark 1.4 pen and antialiasing; the
// grid is stretched over whatever the icon is shown in. Disabled, it is
// painted faded.
QIcon drawnIcon(std::function<void(QPainter&)> draw);

// The theme's icon `name` when the theme has one that can be shown (a theme
// of SVG files alone cannot be, without Qt's SVG support); `fallback` otherwise.
QIcon themeIcon(const QString& name, const QIcon& fallback);

} // namespace platform::qt
