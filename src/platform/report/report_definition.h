#pragma once
// The template of a banded report: page setup in millimetres, bands, and the
// labels, data texts and horizontal lines on them. Positions are measured
// from the top-left corner of their band; a band's left edge is the left
// margin.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::report {

inline constexpr double kReferenceDpi = 96.0;
inline constexpr double kMmPerInch = 25.4;

inline double mmToPx(double mm) { return mm * kReferenceDpi / kMmPerInch; }
inline double pxToMm(double px) { return px * kMmPerInch / kReferenceDpi; }

struct FontFace {
    std::string family = "Arial";
    double pointSize = 10.0;
    bool bold = false;

    // Character height in pixels at 96 dpi (9 pt -> 12 px).
    double pixelSize() const { return pointSize * kReferenceDpi / 72.0; }
    bool operator==(const FontFace&) const = default;
};

// A fixed RGB colour, or the desktop's window-text colour, which only the
// painting side knows.
struct ColorSpec {
    std::uint32_t rgb = 0x000000;
    bool windowText = false;

    static ColorSpec fromRgb(std::uint32_t rgb) { return {rgb, false}; }
    static ColorSpec windowTextColor() { return {0x000000, true}; }
    bool operator==(const ColorSpec&) const = default;
};

enum class Alignment : std::uint8_t { Left, Center, Right };

enum class ElementKind : std::uint8_t {
    Label,           // fixed caption
    DataText,        // display text of a field of the current row
    HorizontalLine,  // a line across the box through its vertical middle
};

struct Element {
    std::string name;
    ElementKind kind = ElementKind::Label;
    double left = 0, top = 0, width = 0, height = 0;  // mm, within the band
    Alignment alignment = Alignment::Left;
    FontFace font;
    ColorSpec color = ColorSpec::windowTextColor();
    std::string caption;    // labels; single-byte text
    std::string fieldName;  // data texts; matched without regard to case
    bool autoSize = false;  // label as wide as its caption, never split
    // A data text whose single line is too wide prints whole, condensed to
    // its box, instead of being cut: for figures, where a cut would print a
    // different number.
    bool neverCut = false;
    int referenceWidthPx = 0;  // width for fitting at 96 dpi; 0: from `width`
    double penWidthPx = 1.0;   // lines, at 96 dpi

    double fittingWidthPx() const;
};

enum class BandKind : std::uint8_t { Title, Detail };

struct Band {
    std::string name;
    BandKind kind = BandKind::Detail;
    double height = 0, width = 0;  // mm
    std::vector<Element> elements;
};

enum class Orientation : std::uint8_t { Portrait, Landscape };

struct PageSetup {
    double paperWidth = 210.0, paperLength = 297.0;  // mm, as in portrait
    Orientation orientation = Orientation::Portrait;
    double topMargin = 10.0, bottomMargin = 10.0, leftMargin = 10.0, rightMargin = 10.0;

    double pageWidth() const { return orientation == Orientation::Portrait ? paperWidth : paperLength; }
    double pageHeight() const { return orientation == Orientation::Portrait ? paperLength : paperWidth; }
};

// What the print dialog may change. First and last page 0 mean from the
// first to the last page.
struct PrinterSettings {
    std::string printerName;     // empty: the desktop's default printer
    std::string outputFileName;  // not empty: print into this file instead (the print dialog's "print to file")
    int copies = 1;
    int firstPage = 0;
    int lastPage = 0;
    bool duplex = false;
};

struct Report {
    std::string name;
    std::string title;
    PageSetup page;
    FontFace defaultFont;
    PrinterSettings printer;
    std::vector<Band> bands;
};

} // namespace platform::report
