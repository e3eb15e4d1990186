#pragma once
// Fonts named after the faces of the original desktop, at a pixel size.
// Faces this desktop lacks fall back to an installed face of the same kind
// (Liberation is metric-compatible with the common Windows faces), so text
// keeps its height and roughly its width.
#include <QFont>
#include <QString>

namespace platform::qt {

QFont desktopFont(const QString& family, int pixelSize, bool bold = false);

} // namespace platform::qt
