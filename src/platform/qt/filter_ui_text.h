#pragma once
// The filter dialogs' texts as Qt shows them: asked of the grid's text
// source at the moment they are shown, and carried from Windows-1252.
#include <QString>
#include <string>
#include <string_view>

namespace platform::qt {

QString filterUiText(std::string_view defaultText);
QString fromCp1252(std::string_view text);
std::string toCp1252(const QString& text);

} // namespace platform::qt
