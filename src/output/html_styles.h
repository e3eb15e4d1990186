#pragma once
// The looks of a page's cells and the style sheet that names them: one
// class for each distinct look, in the order the looks were first asked for.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/grid/grid_column.h"

namespace output {

// A cell's whole look with its colours resolved to RGB.
struct HtmlLook {
    platform::grid::Alignment alignment = platform::grid::Alignment::Left;
    std::string fontFamily;
    int fontPixelSize = 11;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::uint32_t textColor = 0x000000;
    std::uint32_t background = 0xFFFFFF;
    // Each side: a solid line of 1 pixel in `borderColor`, or none.
    bool borderLeft = false, borderTop = false, borderRight = false, borderBottom = false;
    std::uint32_t borderColor = 0x808080;

    bool operator==(const HtmlLook&) const = default;
};

class HtmlStyleSheet {
public:
    // The class of `look` ("s0", "s1", ...), a new one for a look not seen yet.
    const std::string& classOf(const HtmlLook& look);
    // Gives `look` also to the cells `selector` names (cells that carry no
    // class of their own).
    void alsoFor(const HtmlLook& look, const std::string& selector);
    // The rules of every class so far, one line each.
    void appendRules(std::string& out) const;

private:
    std::size_t indexOf(const HtmlLook& look);

    std::vector<HtmlLook> looks_;
    std::vector<std::string> names_;
    std::vector<std::string> selectors_;  // each look's selectors, its class first
};

// The CSS font list for a face of the original desktop: the face itself,
// the installed face that stands in for it on screen, then the generic kind.
std::string cssFontFamily(const std::string& face);

} // namespace output
