#pragma once
// Centres a window's frame, title bar included, on the desktop's work area.
// The window manager adds the frame only after the window is shown, so the
// window is centred again when its frame arrives, for a short while after
// each showing and after its first restore from maximized (a window shown
// maximized gets its restored frame only then); later moves are the user's.
#include <QWidget>

namespace platform::qt {

void centreOnScreen(QWidget* window);

} // namespace platform::qt
