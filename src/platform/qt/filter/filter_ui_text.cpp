/*
 * Turns a grid text lookup into a Qt string converted from Windows-1252.
 */
#include "platform/qt/filter/filter_ui_text.h"

#include "platform/grid/grid_texts.h"

namespace platform::qt {

QString filterUiText(std::string_view defaultText) { return fromCp1252(grid::gridText(defaultText)); }

} // namespace platform::qt
