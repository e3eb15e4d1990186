#pragma once
// Report fonts on this desktop. Widths for fitting are measured as a hinted
// face gives them at 96 dpi (whole-pixel advances); the painter stretches
// each unhinted line to that width, so at any scale text sits where the
// layout put it.
#include <QFont>

#include "platform/report/text_measurer.h"

namespace platform::qt {

// The font for painting in 96-dpi units under a scaling transform.
QFont reportPaintingFont(const report::FontFace& face);

class QtTextMeasurer final : public report::TextMeasurer {
public:
    double width(const report::FontFace& font, std::string_view text) const override;
    double widthUtf8(const report::FontFace& font, std::string_view utf8Text) const override;
    double lineHeight(const report::FontFace& font) const override;
};

// One shared measurer for the report runs of the program.
const report::TextMeasurer& qtTextMeasurer();

} // namespace platform::qt
