#pragma once
// The grid as the user has arranged it, as an HTML page: its visible
// columns in their order and widths, its header, its lines in display
// order (data rows, group rows, group footers), its footer, each cell in
// the look the grid gives it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/grid/grid_column.h"
#include "platform/grid/grid_view.h"

namespace output {

// What the page needs beyond the view's own columns and styles.
struct HtmlGridLooks {
    // The desktop's system colours (3-D light, window, button shadow ...).
    std::function<std::uint32_t(platform::grid::Color::Role)> systemColor;
    // The grid's default look: group rows, indent cells, group footers and
    // every header or cell without a style of its own.
    platform::grid::CellStyle defaultStyle;
    int footerStyle = -1;   // the footer's style in the view's styles; -1: the default look
    int indentWidth = 16;   // pixels of one grouping level's indent column
};

// The classic desktop colours, where no desktop is asked.
std::uint32_t classicSystemColor(platform::grid::Color::Role role);

// Writes the page for the lines the view shows now, in pieces of about a
// megabyte, to `sink`. `title` is UTF-8 (a path).
void writeGridPage(const platform::grid::GridView& view, const HtmlGridLooks& looks,
                   std::string_view title, const std::function<void(std::string_view)>& sink);
// The same page as one string.
std::string gridPage(const platform::grid::GridView& view, const HtmlGridLooks& looks, std::string_view title);

// The export: expands every group of the view (they stay expanded), then
// replaces the file at `path` with the page, titled with that path. On
// failure throws platform::Error("Cannot create file \"<path>\". <reason>")
// and the file that was there is left as it was. A new page is readable by
// the user alone; a page written before in this run is replaced only while
// the name still leads to it, and another user's link is never followed
// (platform::ReplacingFile's Italian refusal).
void exportGridHtml(platform::grid::GridView& view, const HtmlGridLooks& looks, const std::string& path);

} // namespace output
