/*
 * Builds report fonts from desktopFont and measures text for report layout. Measuring fonts are
 * hinted and kept in a program-wide list keyed by face. Painting fonts are unhinted copies of the
 * same base font, so the layout's widths come from the hinted metrics. QtTextMeasurer answers from
 * that list, and qtTextMeasurer returns one shared instance of it.
 */
#include "platform/qt/report/report_fonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QString>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/qt/app/fonts.h"
#include "platform/qt/app/cp1252_text.h"

namespace platform::qt {
namespace {

QFont baseFont(const report::FontFace& face)
{
    // The face's pixel size is rounded to whole pixels.
    return desktopFont(QString::fromStdString(face.family), static_cast<int>(std::lround(face.pixelSize())), face.bold);
}

struct MeasuringFont {
    report::FontFace face;
    QFont font;
    QFontMetricsF metrics;
    bool fixedPitch;
    double advance;  // of one character when fixed pitch
};

// A run asks for a handful of fonts millions of times: a short list
// searched from the font asked for last.
const MeasuringFont& measuringFont(const report::FontFace& face)
{
    static std::vector<std::unique_ptr<MeasuringFont>> fonts;
    static std::size_t last = 0;
    // Fast path: the same face as the previous call.
    if (last < fonts.size() && fonts[last]->face == face)
        return *fonts[last];
    // The loop leaves `last` on the found entry, ready for the next call's fast path.
    for (last = 0; last < fonts.size(); ++last)
        if (fonts[last]->face == face)
            return *fonts[last];
    QFont font = baseFont(face);
    font.setHintingPreference(QFont::PreferFullHinting);
    QFontMetricsF metrics(font);
    const bool fixed = QFontInfo(font).fixedPitch();
    // Entries are held through unique_ptr, so references already returned stay valid when the
    // vector grows.
    fonts.push_back(std::make_unique<MeasuringFont>(
        MeasuringFont{face, font, metrics, fixed, metrics.horizontalAdvance(QLatin1Char('0'))}));
    last = fonts.size() - 1;
    return *fonts.back();
}

} // namespace

QFont reportPaintingFont(const report::FontFace& face)
{
    QFont font = baseFont(face);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double QtTextMeasurer::width(const report::FontFace& font, std::string_view text) const
{
    const MeasuringFont& measured = measuringFont(font);
    bool ascii = true;
    // The fixed-pitch shortcut is used only for pure ASCII; for example, 10 characters at advance
    // 7.0 measure 70.0. Any other text is converted from cp1252 and measured.
    for (char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (measured.fixedPitch && ascii)
        return measured.advance * static_cast<double>(text.size());
    return measured.metrics.horizontalAdvance(fromCp1252(text));
}

double QtTextMeasurer::widthUtf8(const report::FontFace& font, std::string_view utf8Text) const
{
    // UTF-8 text is always measured in full, without the fixed-pitch shortcut.
    const QString text = QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size()));
    return measuringFont(font).metrics.horizontalAdvance(text);
}

double QtTextMeasurer::lineHeight(const report::FontFace& font) const
{
    return measuringFont(font).metrics.height();
}

const report::TextMeasurer& qtTextMeasurer()
{
    static const QtTextMeasurer measurer;
    return measurer;
}

} // namespace platform::qt
