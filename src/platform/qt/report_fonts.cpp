#include "platform/qt/report_fonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QString>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "platform/qt/fonts.h"
#include "platform/text/cp1252.h"

namespace platform::qt {
namespace {

QFont baseFont(const report::FontSpec& spec)
{
    return desktopFont(QString::fromStdString(spec.family), static_cast<int>(std::lround(spec.pixelSize())), spec.bold);
}

// Key of a font spec for the caches below; a run uses a handful of fonts.
std::string keyOf(const report::FontSpec& spec)
{
    return spec.family + '\x1f' + std::to_string(spec.pointSize) + (spec.bold ? "b" : "r");
}

struct MeasuringFont {
    QFont font;
    QFontMetricsF metrics;
    bool fixedPitch;
    double advance;  // of one character when fixed pitch
};

const MeasuringFont& measuringFont(const report::FontSpec& spec)
{
    static std::unordered_map<std::string, std::unique_ptr<MeasuringFont>> cache;
    auto& slot = cache[keyOf(spec)];
    if (!slot) {
        QFont font = baseFont(spec);
        font.setHintingPreference(QFont::PreferFullHinting);
        QFontMetricsF metrics(font);
        const bool fixed = QFontInfo(font).fixedPitch();
        slot.reset(new MeasuringFont{font, metrics, fixed, metrics.horizontalAdvance(QLatin1Char('0'))});
    }
    return *slot;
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
