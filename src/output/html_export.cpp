#include "output/html_export.h"

#include <algorithm>
#include <map>
#include <vector>

#include "output/html_styles.h"
#include "output/html_text.h"
#include "platform/dataset/original_texts.h"
#include "platform/files/replacing_file.h"

namespace output {

using platform::grid::Alignment;
using platform::grid::CellStyle;
using platform::grid::Color;
using platform::grid::GridView;
using platform::grid::Line;
using platform::grid::LineKind;

std::uint32_t classicSystemColor(Color::Role role)
{
    switch (role) {
    case Color::Role::Rgb: return 0x000000;
    case Color::Role::ThreeDLight: return 0xF1EFE2;
    case Color::Role::Window: return 0xFFFFFF;
    case Color::Role::WindowText: return 0x000000;
    case Color::Role::TooltipBase: return 0xFFFFE1;
    case Color::Role::Highlight: return 0x316AC5;
    case Color::Role::HighlightText: return 0xFFFFFF;
    case Color::Role::ButtonFace: return 0xECE9D8;
    case Color::Role::ButtonShadow: return 0xACA899;
    }
    return 0x000000;
}

namespace {

constexpr std::size_t kPieceSize = 1 << 20;

enum Sides : unsigned { Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };

// Every piece of markup that repeats, worked out once before the rows.
class PageParts {
public:
    PageParts(const GridView& view, const HtmlGridLooks& looks)
        : view_(view), looks_(looks), columns_(view.headerColumns()),
          levels_(static_cast<int>(view.groupColumns().size()))
    {
        // Data rows make up nearly the whole page: their cells carry no
        // class and take their column's look from their place in the row.
        auto dataCell = [](int position) { return "tr.d>td:nth-child(" + std::to_string(position + 1) + ")"; };
        const HtmlLook outerIndent = look(looks.defaultStyle, Alignment::Center, Left);
        const HtmlLook innerIndent = look(looks.defaultStyle, Alignment::Center, 0);
        for (int k = 0; k < levels_; ++k) {
            indent_.push_back(open(k == 0 ? outerIndent : innerIndent) + "&nbsp;");
            styles_.alsoFor(k == 0 ? outerIndent : innerIndent, dataCell(k));
        }
        const CellStyle& footer = styleAt(looks.footerStyle);
        std::vector<std::string> headerClasses;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const auto& def = view.column(columns_[i]);
            // Header cells, so that a screen reader names each cell by its column.
            const HtmlLook headerLook = look(styleAt(def.headerStyle), def.headerAlignment, All);
            const std::string headerClass = styles_.classOf(headerLook);
            if (std::find(headerClasses.begin(), headerClasses.end(), headerClass) == headerClasses.end()) {
                headerClasses.push_back(headerClass);
                styles_.alsoFor(headerLook, "th." + headerClass);
            }
            header_.push_back("<th scope=\"col\" class=" + headerClass + ">");
            styles_.alsoFor(look(styleAt(def.contentStyle), def.cellAlignment, All),
                            dataCell(levels_ + static_cast<int>(i)));
            groupFooter_.push_back(open(look(looks.defaultStyle, def.cellAlignment, All)));
            footer_.push_back(open(look(footer, def.cellAlignment, All)));
        }
        groupMark_ = open(look(looks.defaultStyle, Alignment::Center, Left | Top | Bottom));
        groupText_ = open(look(looks.defaultStyle, Alignment::Left, Top | Right | Bottom));
    }

    void appendHead(std::string& out, std::string_view title) const
    {
        out += "<!DOCTYPE html>\n<html lang=\"it\">\n<head>\n"
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n"
               "<title>";
        appendHtmlUtf8Text(out, title);
        out += "</title>\n<style>\n"
               "table{border:none;border-collapse:collapse;border-spacing:0}\n"
               "td{padding:3px;white-space:nowrap}\n"
               "th{padding:3px;white-space:nowrap;font-weight:normal;text-align:left}\n"
               "caption{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0)}\n"
               "tr.w td{padding:0;height:0;border:none}\n";
        styles_.appendRules(out);
        out += "</style>\n</head>\n<body>\n<table>\n<caption>";
        // Named for screen readers, out of sight: the page looks as the grid
        // does. Said by what it is, not by the file's path the title gives.
        appendHtmlUtf8Text(out, "Scadenzario \xE2\x80\x94 elenco delle scadenze");
        out += "</caption>\n";
        // The width row: empty, it only fixes the columns' widths; hidden
        // from screen readers, which would read it as a row of blanks.
        out += "<tr class=\"w\" aria-hidden=\"true\">";
        for (int k = 0; k < levels_; ++k)
            appendWidthCell(out, looks_.indentWidth);
        for (int c : columns_)
            appendWidthCell(out, view_.columnWidth(c));
        out += '\n';
        // The header row; its first caption also spans the indent columns.
        out += "<tr>";
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            appendOpen(out, header_[i], i == 0 ? levels_ + 1 : 1);
            appendHtmlCellText(out, view_.column(columns_[i]).caption);
        }
        out += '\n';
    }

    void appendLine(std::string& out, const Line& line) const
    {
        if (line.kind == LineKind::Data) {
            out += "<tr class=d>";
            for (int k = 0; k < levels_; ++k)
                out += "<td>&nbsp;";
            const platform::MemTable* table = view_.table();
            for (int column : columns_) {
                out += "<td>";
                // The text the grid shows in the cell (GridView::cellText),
                // made in place instead of in a string of its own.
                const std::size_t from = out.size();
                const int field = view_.fieldOf(column);
                // A text the table holds only approximately goes whole, as the grid shows it.
                if (const std::string* whole = table ? platform::originalText(*table, line.row, field) : nullptr) {
                    appendHtmlCellUtf8Text(out, *whole);
                    continue;
                }
                if (field >= 0 && table)
                    table->appendDisplayText(out, line.row, field, regional_);
                escapeHtmlCellTextFrom(out, from);
            }
            out += '\n';
            return;
        }
        out += "<tr>";
        for (int k = 0; k < line.level && k < levels_; ++k)
            out += indent_[static_cast<std::size_t>(k)];
        switch (line.kind) {
        case LineKind::Data:
            break;
        case LineKind::Group: {
            out += groupMark_;
            out += view_.expanded(line) ? "-" : "+";
            const int span = levels_ - line.level - 1 + static_cast<int>(columns_.size());
            appendOpen(out, groupText_, span);
            appendHtmlCellText(out, view_.groupText(line));
            break;
        }
        case LineKind::GroupFooter:
            // Under the group's own rows, as the grid draws it: indented one
            // level deeper than its group row.
            if (line.level < levels_)
                out += indent_[static_cast<std::size_t>(line.level)];
            appendSums(out, groupFooter_, levels_ - line.level,
                       [&](int column) { return view_.groupFooterText(line, column); });
            break;
        }
        out += '\n';
    }

    void appendFoot(std::string& out) const
    {
        out += "<tr>";
        appendSums(out, footer_, levels_ + 1, [&](int column) { return view_.footerText(column); });
        out += "\n</table>\n</body>\n</html>\n";
    }

private:
    const CellStyle& styleAt(int index) const
    {
        const auto& styles = view_.styles();
        return index >= 0 && static_cast<std::size_t>(index) < styles.size() ? styles[static_cast<std::size_t>(index)]
                                                                            : looks_.defaultStyle;
    }

    std::uint32_t rgb(const Color& color) const
    {
        if (color.role == Color::Role::Rgb)
            return color.rgb;
        return looks_.systemColor ? looks_.systemColor(color.role) : classicSystemColor(color.role);
    }

    HtmlLook look(const CellStyle& style, Alignment alignment, unsigned sides) const
    {
        HtmlLook l;
        l.alignment = alignment;
        l.fontFamily = style.fontFamily;
        l.fontPixelSize = style.fontPixelSize;
        l.bold = style.bold;
        l.textColor = rgb(style.textColor);
        l.background = rgb(style.background);
        l.borderLeft = sides & Left;
        l.borderTop = sides & Top;
        l.borderRight = sides & Right;
        l.borderBottom = sides & Bottom;
        l.borderColor = rgb(Color::system(Color::Role::ButtonShadow));
        return l;
    }

    // End tags of cells and rows are left out, as HTML allows: a million
    // rows make a quarter less to write.
    std::string open(const HtmlLook& look) const { return "<td class=" + styles_.classOf(look) + ">"; }

    // `cell` with a column span in front of its ">" when it spans more than one.
    static void appendOpen(std::string& out, const std::string& cell, int span)
    {
        if (span <= 1) {
            out += cell;
            return;
        }
        out.append(cell, 0, cell.size() - 1);
        out += " colspan=";
        out += std::to_string(span);
        out += '>';
    }

    static void appendWidthCell(std::string& out, int width)
    {
        out += "<td style=\"width:";
        out += std::to_string(width);
        out += "px\">";
    }

    // A footer line: under each column its text, the first cell spanning
    // `firstSpan` columns (the indent columns at and right of its level).
    template <typename TextOf>
    void appendSums(std::string& out, const std::vector<std::string>& cells, int firstSpan, TextOf textOf) const
    {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            appendOpen(out, cells[i], i == 0 ? firstSpan : 1);
            appendHtmlCellText(out, textOf(columns_[i]));
        }
    }

    const GridView& view_;
    const HtmlGridLooks& looks_;
    const std::vector<int>& columns_;
    const int levels_;
    const platform::RegionalSettings regional_ = platform::currentRegional();
    mutable HtmlStyleSheet styles_;
    std::vector<std::string> header_, groupFooter_, footer_, indent_;
    std::string groupMark_, groupText_;
};

} // namespace

void writeGridPage(const GridView& view, const HtmlGridLooks& looks, std::string_view title,
                   const std::function<void(std::string_view)>& sink)
{
    const PageParts parts(view, looks);
    std::string out;
    out.reserve(kPieceSize + kPieceSize / 4);
    parts.appendHead(out, title);
    const std::size_t lines = view.lineCount();
    for (std::size_t i = 0; i < lines; ++i) {
        parts.appendLine(out, view.line(i));
        if (out.size() >= kPieceSize) {
            sink(out);
            out.clear();
        }
    }
    parts.appendFoot(out);
    sink(out);
}

std::string gridPage(const GridView& view, const HtmlGridLooks& looks, std::string_view title)
{
    std::string page;
    writeGridPage(view, looks, title, [&](std::string_view piece) { page += piece; });
    return page;
}

namespace {

// The page each name was last written as in this run. In a folder others
// may write, the name could be turned meanwhile into a link to one of the
// user's files: the next export then leaves it alone.
std::map<std::string, platform::FileIdentity>& pagesWritten()
{
    static std::map<std::string, platform::FileIdentity> pages;
    return pages;
}

} // namespace

void exportGridHtml(GridView& view, const HtmlGridLooks& looks, const std::string& path)
{
    view.expandAll();
    platform::ExpectedFile expected;
    if (const auto known = pagesWritten().find(path); known != pagesWritten().end())
        expected = {true, known->second};
    platform::ReplacingFile file(path, {}, expected);
    writeGridPage(view, looks, path, [&](std::string_view piece) { file.write(piece); });
    // The page is made again by every export and read at once by the
    // browser: waiting for the disk would only make the user wait.
    file.commit(platform::ReplacingFile::Durability::Cache);
    pagesWritten()[path] = file.written();
}

} // namespace output
