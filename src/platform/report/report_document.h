#pragma once
// A laid-out report: pages of drawing items in millimetres from the page's
// top-left corner. The preview, the printer and the PDF all paint this, so
// what is on screen is what goes to paper. Kept compact: items share styles
// and each page keeps its texts in one buffer. A run lays its pages out one
// at a time (see ReportPages); a Document holds them all, as a page file
// loads them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/report_definition.h"

namespace platform::report {

struct ItemStyle {
    FontFace font;
    ColorSpec color;
    Alignment alignment = Alignment::Left;
    double penWidthMm = 0;  // lines
    bool operator==(const ItemStyle&) const = default;
};

enum class ItemKind : std::uint8_t {
    Text,  // one line of text, aligned within x..x+width, its top at y; a
           // line wider than that is condensed to it, never printed outside
    Line,  // horizontal, from (x, y) to (x + width, y)
};

// The width a text line prints at, in pixels at 96 dpi: as wide as it
// measures, but a line wider than its box is condensed to the box less two
// pixels, so that it keeps clear of the text beside it.
double printedLineWidthPx(double measuredPx, double boxWidthMm);

struct Item {
    ItemKind kind = ItemKind::Text;
    std::uint16_t style = 0;
    float x = 0, y = 0, width = 0, height = 0;  // mm
    std::uint32_t textOffset = 0, textLength = 0;
    // The text is UTF-8, a whole text with characters Windows-1252 lacks
    // (original_texts.h); else Windows-1252, as every other text.
    bool whole = false;
};

class Page {
public:
    const std::vector<Item>& items() const { return items_; }
    std::string_view text(const Item& item) const
    {
        return std::string_view(text_).substr(item.textOffset, item.textLength);
    }
    void addText(std::uint16_t style, float x, float y, float width, float height, std::string_view text);
    // A line of a whole text (UTF-8).
    void addWholeText(std::uint16_t style, float x, float y, float width, float height, std::string_view utf8Text);
    // The item's text in UTF-8, and in Windows-1252 ("?" for what it lacks).
    std::string utf8Text(const Item& item) const;
    std::string cp1252Text(const Item& item) const;
    void addLine(std::uint16_t style, float x, float y, float width);
    void reserve(std::size_t items, std::size_t textBytes)
    {
        items_.reserve(items);
        text_.reserve(textBytes);
    }
    std::size_t textBytes() const { return text_.size(); }
    // Empties the page, keeping its room for the next one laid out in it.
    void clear()
    {
        items_.clear();
        text_.clear();
    }
    // All texts of the page, top to bottom and left to right, one line of
    // the page per line of the result, items separated by " | ".
    std::string plainText() const;

private:
    std::vector<Item> items_;
    std::string text_;
};

class Document {
public:
    std::string title;
    double pageWidth = 210.0, pageHeight = 297.0;  // mm

    const std::vector<ItemStyle>& styles() const { return styles_; }
    std::uint16_t styleIndex(const ItemStyle& style);  // adds it when new

    std::size_t pageCount() const { return pages_.size(); }
    const Page& page(std::size_t index) const { return pages_[index]; }
    Page& page(std::size_t index) { return pages_[index]; }
    Page& addPage() { return pages_.emplace_back(); }

private:
    std::vector<ItemStyle> styles_;
    std::vector<Page> pages_;
};

} // namespace platform::report
