/*
 * Converts strings between Qt and Windows-1252 by way of UTF-8, and fetches grid texts for the
 * filter dialogs in Qt form.
 */
#include "platform/qt/filter_ui_text.h"

#include "platform/grid/grid_texts.h"
#include "platform/text/cp1252.h"

namespace platform::qt {

QString fromCp1252(std::string_view text) { return QString::fromStdString(cp1252ToUtf8(text)); }

std::string toCp1252(const QString& text) { return utf8ToCp1252(text.toStdString()); }

QString filterUiText(std::string_view defaultText) { return fromCp1252(grid::gridText(defaultText)); }

} // namespace platform::qt
