/*
 * Turns HtmlLook values into CSS. HtmlStyleSheet keeps each distinct look once, in first-seen
 * order, with a class name and a list of selectors; classOf and alsoFor add a look on first use.
 * appendRules then writes one rule per look for all its selectors. cssFontFamily and the colour
 * and border helpers shape the declarations.
 */
#include "output/html_styles.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/ascii_case.h"

namespace output {

namespace {

struct FaceKind {
    const char* face;
    const char* standIn;
    const char* generic;
};

// The faces the grid uses, and what stands in for them on this desktop.
constexpr FaceKind kFaces[] = {
    {"MS Sans Serif", "Liberation Sans", "sans-serif"},
    {"Tahoma", "Liberation Sans", "sans-serif"},
    {"Arial", "Liberation Sans", "sans-serif"},
    {"Times New Roman", "Liberation Serif", "serif"},
    {"Courier New", "Liberation Mono", "monospace"},
    {"HE_TERMINAL", "Liberation Mono", "monospace"},
};

void appendColor(std::string& out, std::uint32_t rgb)
{
    char buffer[8];
    // Eight bytes hold '#', six hex digits and the terminator; the mask keeps the value to six
    // digits.
    std::snprintf(buffer, sizeof buffer, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    out += buffer;
}

void appendBorder(std::string& out, const char* side, bool shown, std::uint32_t color)
{
    out += "border-";
    out += side;
    if (shown) {
        out += ":1px solid ";
        appendColor(out, color);
        out += ';';
    } else {
        out += ":none;";
    }
}

} // namespace

std::string cssFontFamily(const std::string& face)
{
    // A face name in quotes, with anything that could end the rule dropped.
    std::string quoted = "\"";
    // Quotes, backslashes and the characters that can close a rule or a tag are dropped.
    for (char c : face)
        if (c != '"' && c != '\\' && c != ';' && c != '<' && c != '>' && c != '{' && c != '}')
            quoted += c;
    quoted += '"';
    for (const FaceKind& f : kFaces)
        if (platform::equalIgnoringCase(face, f.face))
            return quoted + ",\"" + f.standIn + "\"," + f.generic;
    // A face not in the table gets only the generic sans-serif after it.
    return quoted + ",sans-serif";
}

std::size_t HtmlStyleSheet::indexOf(const HtmlLook& look)
{
    // A linear search on the whole look; indexes stay valid because looks are only ever appended.
    const auto it = std::find(looks_.begin(), looks_.end(), look);
    if (it != looks_.end())
        return static_cast<std::size_t>(it - looks_.begin());
    looks_.push_back(look);
    // Names follow the count, so the first look is s0 and the second s1.
    names_.push_back("s" + std::to_string(names_.size()));
    selectors_.push_back("td." + names_.back());
    return looks_.size() - 1;
}

const std::string& HtmlStyleSheet::classOf(const HtmlLook& look) { return names_[indexOf(look)]; }

void HtmlStyleSheet::alsoFor(const HtmlLook& look, const std::string& selector)
{
    // The list starts as "td.s0" and grows, for example, to "td.s0,tr.d>td:nth-child(1)".
    std::string& selectors = selectors_[indexOf(look)];
    selectors += ',';
    selectors += selector;
}

void HtmlStyleSheet::appendRules(std::string& out) const
{
    using platform::grid::Alignment;
    for (std::size_t i = 0; i < looks_.size(); ++i) {
        const HtmlLook& l = looks_[i];
        out += selectors_[i];
        out += "{text-align:";
        // Any alignment other than Right or Center is written as left.
        out += l.alignment == Alignment::Right ? "right" : l.alignment == Alignment::Center ? "center" : "left";
        out += ";font-family:";
        out += cssFontFamily(l.fontFamily);
        out += ";font-size:";
        out += std::to_string(l.fontPixelSize);
        out += "px;font-weight:";
        out += l.bold ? "bold" : "normal";
        out += ";font-style:";
        out += l.italic ? "italic" : "normal";
        out += ";text-decoration:";
        if (!l.underline && !l.strikeOut)
            out += "none";
        else
            out += l.underline && l.strikeOut ? "underline line-through" : l.underline ? "underline" : "line-through";
        out += ";color:";
        appendColor(out, l.textColor);
        out += ";background-color:";
        appendColor(out, l.background);
        out += ';';
        // Each of the four sides gets its own declaration: 1px solid in the border colour, or
        // none.
        appendBorder(out, "left", l.borderLeft, l.borderColor);
        appendBorder(out, "top", l.borderTop, l.borderColor);
        appendBorder(out, "right", l.borderRight, l.borderColor);
        appendBorder(out, "bottom", l.borderBottom, l.borderColor);
        out += "}\n";
    }
}

} // namespace output
