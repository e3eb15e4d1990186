#pragma once
// The filter dialogs' texts as Qt shows them: asked of the grid's text
// source at the moment they are shown, and carried from Windows-1252.
#include <QString>
#include <string_view>

#include "platform/qt/app/cp1252_text.h"

namespace platform::qt {

QString filterUiText(std::string_view defaultText);

} // namespace platform::qt
