#pragma once
// Fitting a text into a box of a report: lines break after spaces and
// hyphens, a word wider than the box is cut between characters, and only as
// many lines as fit wholly in the box's height are kept.
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/report_definition.h"
#include "platform/report/text_measurer.h"

namespace platform::report {

struct FitBox {
    double widthPx = 0;   // reference width at 96 dpi
    double heightPx = 0;  // box height at 96 dpi
};

// The lines of `text` that are printed in `box`, top down. A line fits when
// its width plus one pixel does not exceed the box's width; trailing blanks
// do not count, since they print nothing.
std::vector<std::string> fitText(std::string_view text, const FontFace& font, FitBox box,
                                 const TextMeasurer& measurer);

// The same with the number of lines already known (see linesThatFit).
std::vector<std::string> fitLines(std::string_view text, const FontFace& font, double widthPx, int maxLines,
                                  const TextMeasurer& measurer);
// Whether one line of text fits in a box `widthPx` wide.
bool lineFits(std::string_view line, const FontFace& font, double widthPx, const TextMeasurer& measurer);

// How many lines of `font` fit wholly in a box `heightPx` tall.
int linesThatFit(const FontFace& font, double heightPx, const TextMeasurer& measurer);

} // namespace platform::report
