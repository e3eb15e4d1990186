#pragma once
// Every text the grid and its filter dialogs show of their own is asked for
// by its default (English) wording at the moment it is shown. The program
// installs its text table as the source; without one the default shows.
#include <functional>
#include <string>
#include <string_view>

namespace platform::grid {

using TextSource = std::function<std::string(std::string_view defaultText)>;

void setTextSource(TextSource source);
std::string gridText(std::string_view defaultText);

// The default texts the grid itself shows.
inline constexpr std::string_view kGroupByBoxHint = "Drag a column header here to group by that column";
inline constexpr std::string_view kNoDataText = "<No data to display>";
inline constexpr std::string_view kGroupRowFormat = "%s : %s";

} // namespace platform::grid
