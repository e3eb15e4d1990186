/*
 * Describes the schedule grid's look. cxStyleRepository1 builds seventeen numbered cell styles,
 * and cxGrid1DBTableView1Columns lays out nine columns, each bound to a schedule field and given a
 * content style and a header style by number.
 */
#include "data/schedule_grid_columns.h"

#include <string>

using platform::grid::Alignment;
using platform::grid::CellKind;
using platform::grid::CellStyle;
using platform::grid::Color;
using platform::grid::ColumnDef;

namespace {

constexpr Color kDarkBlue = Color::fromRgb(0x00008A);
constexpr Color kGreen = Color::fromRgb(0x008000);
constexpr Color kDarkRed = Color::fromRgb(0xBB0000);
constexpr Color kWhite = Color::fromRgb(0xFFFFFF);
constexpr Color k3DLight = Color::system(Color::Role::ThreeDLight);
constexpr Color kWindow = Color::system(Color::Role::Window);
constexpr Color kWindowText = Color::system(Color::Role::WindowText);
constexpr Color kTooltip = Color::system(Color::Role::TooltipBase);

// Styles are named cxStyle<number>; ansiCharset defaults to true, and only style 1 passes false.
CellStyle style(int number, Color background, const char* font, int pixelSize, bool bold, Color text,
                bool ansi = true)
{
    CellStyle s;
    s.name = "cxStyle" + std::to_string(number);
    s.background = background;
    s.fontFamily = font;
    s.fontPixelSize = pixelSize;
    s.bold = bold;
    s.textColor = text;
    s.ansiCharset = ansi;
    return s;
}

ColumnDef column(const char* name, const char* caption, const char* field, int width, CellKind kind,
                 Alignment cell, Alignment header, int content, int head)
{
    ColumnDef c;
    c.name = name;
    c.caption = caption;
    c.fieldName = field;
    c.designWidth = width;
    c.kind = kind;
    c.cellAlignment = cell;
    c.headerAlignment = header;
    // content and head pick styles by number through cxStyle.
    c.contentStyle = cxStyle(content);
    c.headerStyle = cxStyle(head);
    return c;
}

} // namespace

std::vector<CellStyle> cxStyleRepository1()
{
    // Style 1 stands apart: 3D-light background, 11-pixel MS Sans Serif, not bold, window text.
    std::vector<CellStyle> styles{style(1, k3DLight, "MS Sans Serif", 11, false, kWindowText, false)};
    // n runs 2, 4, 6, 8, 10, making styles 2 to 11: each even one plain dark-blue content on the
    // window colour, each odd one a bold green header on 3D light.
    for (int n = 2; n <= 11; n += 2) {
        styles.push_back(style(n, kWindow, "HE_TERMINAL", 12, false, kDarkBlue));
        styles.push_back(style(n + 1, k3DLight, "Tahoma", 12, true, kGreen));
    }
    // Styles 12 to 15 use the tooltip background, with bold headers that stay dark blue like the
    // content.
    for (int n = 12; n <= 15; n += 2) {
        styles.push_back(style(n, kTooltip, "HE_TERMINAL", 12, false, kDarkBlue));
        styles.push_back(style(n + 1, kTooltip, "Tahoma", 12, true, kDarkBlue));
    }
    // Styles 16 and 17, used by the S column, are dark red: red text on 3D light for content,
    // white on dark red for the header.
    styles.push_back(style(16, k3DLight, "HE_TERMINAL", 13, false, kDarkRed));
    styles.push_back(style(17, kDarkRed, "Tahoma", 12, true, kWhite));
    return styles;
}

std::vector<ColumnDef> cxGrid1DBTableView1Columns()
{
    constexpr auto L = Alignment::Left, R = Alignment::Right, C = Alignment::Center;
    // Each column's last two numbers are its content and header styles; SALDO reuses ATTIVO's 12
    // and 13.
    std::vector<ColumnDef> columns{
        column("cxGrid1DBTableView1D_Scadenza", "D.Scad.", "d_scadenza", 70, CellKind::Date, L, L, 2, 3),
        column("cxGrid1DBTableView1Descrizione1", "Descrizione", "descrizione", 210, CellKind::Text, L, L, 4, 5),
        column("cxGrid1DBTableView1N_Documento", "N.Doc.", "n_documento", 76, CellKind::Text, R, L, 6, 7),
        column("cxGrid1DBTableView1Data_Documento", "D.Doc.", "data_documento", 74, CellKind::Date, L, L, 8, 9),
        column("cxGrid1DBTableView1T_Documento", "T.Doc.", "t_documento", 78, CellKind::Text, R, L, 10, 11),
        column("cxGrid1DBTableView1Importo_Attivo", "ATTIVO", "importo_attivo", 89, CellKind::Text, R, C, 12, 13),
        column("cxGrid1DBTableView1Importo_Passivo", "PASSIVO", "importo_passivo", 86, CellKind::Text, R, C, 14, 15),
        column("cxGrid1DBTableView1DBColumn1", "SALDO", "saldo", 72, CellKind::Calculator, R, L, 12, 13),
        column("cxGrid1DBTableView1T_Inserimento", "S", "t_inserimento", 29, CellKind::Text, C, L, 16, 17),
    };
    // Footer and group-footer sums under the three amounts; the summary
    // group links the five columns whose groups show them.
    for (int i : {5, 6, 7}) columns[i].summed = true;
    // Indices 5 to 7 are ATTIVO, PASSIVO and SALDO; 0, 1, 2, 3 and 8 are D.Scad., Descrizione,
    // N.Doc., D.Doc. and S, so reordering the list shifts both index sets.
    for (int i : {0, 1, 2, 3, 8}) columns[i].linkedToGroupSums = true;
    return columns;
}
