#pragma once
// What a grid column and a cell style are: the fixed design of a view's
// columns, which the engine arranges and the widget and the HTML export draw.
#include <cstdint>
#include <string>

namespace platform::grid {

// The value editor a column offers in the filter dialogs.
enum class CellKind { Date, Text, Calculator };
enum class Alignment { Left, Right, Center };
enum class SortOrder { None, Ascending, Descending };

// A colour given as RGB or as one of the desktop's system colours.
struct Color {
    enum class Role { Rgb, ThreeDLight, Window, WindowText, TooltipBase, Highlight, HighlightText, ButtonFace, ButtonShadow };
    Role role = Role::Rgb;
    std::uint32_t rgb = 0;  // 0xRRGGBB, for Role::Rgb

    static constexpr Color fromRgb(std::uint32_t value) { return {Role::Rgb, value}; }
    static constexpr Color system(Role r) { return {r, 0}; }
    bool operator==(const Color&) const = default;
};

struct CellStyle {
    std::string name;  // "cxStyle2"
    Color background = Color::system(Color::Role::Window);
    std::string fontFamily = "MS Sans Serif";
    int fontPixelSize = 11;
    bool bold = false;
    Color textColor = Color::system(Color::Role::WindowText);
    bool ansiCharset = true;  // Western (ANSI) character set; false: the default one
};

struct ColumnDef {
    std::string name;       // the column's own name, e.g. "cxGrid1DBTableView1D_Scadenza"
    std::string caption;
    std::string fieldName;  // matched without regard to case
    int designWidth = 64;   // pixels at 96 dpi; a proportion under auto width
    CellKind kind = CellKind::Text;
    Alignment cellAlignment = Alignment::Left;
    Alignment headerAlignment = Alignment::Left;
    int contentStyle = -1;  // index into the view's styles; -1: the default look
    int headerStyle = -1;
    bool summed = false;         // a sum under it in the footer and the group footers
    bool linkedToGroupSums = false;  // groups on this column show their sums in the footer
};

} // namespace platform::grid
