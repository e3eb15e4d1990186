#pragma once
// The core keeps texts in Windows-1252, as the data file does; Qt shows
// Unicode. These carry a text across in either direction.
#include <QString>
#include <string>
#include <string_view>

#include "platform/text/cp1252.h"

namespace platform::qt {

inline QString fromCp1252(std::string_view text) { return QString::fromStdString(cp1252ToUtf8(text)); }

inline std::string toCp1252(const QString& text) { return utf8ToCp1252(text.toStdString()); }

} // namespace platform::qt
