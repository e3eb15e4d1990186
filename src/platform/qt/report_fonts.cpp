/*
 * Gives the report two fonts for each spec: a fully hinted one, cached, for measuring line widths
 * while a run lays out text, and an unhinted one for painting. QtTextMeasurer answers widths and
 * line heights from the cached measuring fonts, and qtTextMeasurer hands out one shared instance
 * of it.
 */
#include "platform/qt/report_fonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QString>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/qt/fonts.h"
#include "platform/text/cp1252.h"

namespace platform::qt {
namespace {

QFont baseFont(const report::FontSpec& spec)
{
    // The spec's pixel size is rounded to whole pixels, so 10.6 asks for an 11-pixel font.
    return desktopFont(QString::fromStdString(spec.family), static_cast<int>(std::lround(spec.pixelSize())), spec.bold);
}

struct MeasuringFont {
    report::FontSpec spec;
    QFont font;
    QFontMetricsF metrics;
    bool fixedPitch;
    double advance;  // of one character when fixed pitch
};

// A run asks for a handful of fonts millions of times: a short list
// searched from the font asked for last.
const MeasuringFont& measuringFont(const report::FontSpec& spec)
{
    // unique_ptr elements keep each returned reference valid when the vector grows and
    // reallocates; entries are never removed.
    static std::vector<std::unique_ptr<MeasuringFont>> fonts;
    // Index of the last hit, tried before the full search; the search loop leaves it on the match
    // it finds, and a new font sets it to the new entry.
    static std::size_t last = 0;
    if (last < fonts.size() && fonts[last]->spec == spec)
        return *fonts[last];
    for (last = 0; last < fonts.size(); ++last)
        if (fonts[last]->spec == spec)
            return *fonts[last];
    QFont font = baseFont(spec);
    font.setHintingPreference(QFont::PreferFullHinting);
    QFontMetricsF metrics(font);
    const bool fixed = QFontInfo(font).fixedPitch();
    fonts.push_back(std::make_unique<MeasuringFont>(
        MeasuringFont{spec, font, metrics, fixed, metrics.horizontalAdvance(QLatin1Char('0'))}));
    last = fonts.size() - 1;
    return *fonts.back();
}

} // namespace

QFont reportMeasuringFont(const report::FontSpec& spec)
{
    return measuringFont(spec).font;
}

QFont reportPaintingFont(const report::FontSpec& spec)
{
    QFont font = baseFont(spec);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double QtTextMeasurer::width(const report::FontSpec& font, std::string_view text) const
{
    const MeasuringFont& measured = measuringFont(font);
    bool ascii = true;
    for (char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // A fixed-pitch font gives every ASCII character the same advance, so 12 characters at 7.5 px
    // come to 90 px without shaping; any byte from 0x80 up sends the text through CP1252
    // conversion and full measuring.
    if (measured.fixedPitch && ascii)
        return measured.advance * static_cast<double>(text.size());
    return measured.metrics.horizontalAdvance(QString::fromStdString(platform::cp1252ToUtf8(text)));
}

double QtTextMeasurer::lineHeight(const report::FontSpec& font) const
{
    return measuringFont(font).metrics.height();
}

const report::TextMeasurer& qtTextMeasurer()
{
    static const QtTextMeasurer measurer;
    return measurer;
}

} // namespace platform::qt
