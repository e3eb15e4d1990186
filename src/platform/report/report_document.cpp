/*
 * Builds report pages as flat lists of items whose texts are appended to one buffer per page and
 * referenced by offset and length. It interns item styles in the document, so each distinct style
 * is stored once and items refer to it by a 16-bit index. Whole texts are stored as UTF-8 and
 * converted to Windows-1252 only when read back as such; all other texts are Windows-1252 and are
 * converted the other way. It also computes condensed line widths and a plain-text dump of a page.
 */
#include "platform/report/report_document.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/text/cp1252.h"

namespace platform::report {

double printedLineWidthPx(double measuredPx, double boxWidthMm)
{
    const double box = mmToPx(boxWidthMm);
    // The 0.05 px tolerance absorbs a box width that was rounded to whole millimetres. A 20 mm box
    // is 75.59 px, so a line of 75.6 px prints as measured, while one of 80 px prints at 73.59 px,
    // with 1 px as the floor.
    if (measuredPx > box + 0.05)  // beyond the box's rounding to mm
        return std::max(1.0, box - 2.0);
    return measuredPx;
}

void Page::addText(std::uint16_t style, float x, float y, float width, float height, std::string_view text)
{
    Item item;
    item.kind = ItemKind::Text;
    item.style = style;
    item.x = x;
    item.y = y;
    item.width = width;
    item.height = height;
    // Items hold offsets rather than pointers, so the shared buffer may reallocate as more texts
    // are appended.
    item.textOffset = static_cast<std::uint32_t>(text_.size());
    item.textLength = static_cast<std::uint32_t>(text.size());
    text_ += text;
    items_.push_back(item);
}

void Page::addWholeText(std::uint16_t style, float x, float y, float width, float height, std::string_view utf8Text)
{
    addText(style, x, y, width, height, utf8Text);
    // Marks the item that addText has just appended as UTF-8.
    items_.back().whole = true;
}

std::string Page::utf8Text(const Item& item) const
{
    return item.whole ? std::string(text(item)) : cp1252ToUtf8(text(item));
}

std::string Page::cp1252Text(const Item& item) const
{
    return item.whole ? utf8ToCp1252(text(item)) : std::string(text(item));
}

void Page::addLine(std::uint16_t style, float x, float y, float width)
{
    Item item;
    item.kind = ItemKind::Line;
    item.style = style;
    item.x = x;
    item.y = y;
    item.width = width;
    items_.push_back(item);
}

std::string Page::plainText() const
{
    std::vector<const Item*> texts;
    for (const Item& item : items_)
        if (item.kind == ItemKind::Text)
            texts.push_back(&item);
    // Items of one printed line share their top to within a hundredth of a mm.
    auto rowOf = [](const Item* item) { return std::lround(item->y * 100.0f); };
    // stable_sort keeps items with equal row and x in the order they were added.
    std::stable_sort(texts.begin(), texts.end(), [&](const Item* a, const Item* b) {
        return rowOf(a) != rowOf(b) ? rowOf(a) < rowOf(b) : a->x < b->x;
    });
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += rowOf(texts[i]) == rowOf(texts[i - 1]) ? " | " : "\n";
        // Texts are joined in Windows-1252, so whole texts lose here the characters that encoding
        // lacks.
        out += cp1252Text(*texts[i]);
    }
    return out;
}

std::uint16_t Document::styleIndex(const ItemStyle& style)
{
    // A linear search is used, and equal styles share one index. The list never grows past 65535
    // entries, so every index fits in the uint16_t that items store.
    const auto it = std::find(styles_.begin(), styles_.end(), style);
    if (it != styles_.end())
        return static_cast<std::uint16_t>(it - styles_.begin());
    if (styles_.size() >= 0xFFFF)
        throw std::length_error("too many report styles");
    styles_.push_back(style);
    return static_cast<std::uint16_t>(styles_.size() - 1);
}

} // namespace platform::report
