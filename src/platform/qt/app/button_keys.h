#pragma once
// Enter on a focused button presses it, as Space does, the way desktop
// dialogs behave: also for tool buttons and for push buttons outside dialogs,
// which the toolkit leaves to Space alone.
class QObject;

namespace platform::qt {

// Once, on the application object.
void installEnterPressesButtons(QObject* application);

// A button whose "scadNoEnter" property is set keeps Enter from pressing it
// (a form that has no default button and lets Enter press none).
inline constexpr const char* kNoEnterProperty = "scadNoEnter";

} // namespace platform::qt
