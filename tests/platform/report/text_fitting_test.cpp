/*
 * Checks fitText, which breaks a text into the lines that fit a box of a given pixel width and
 * height in a font, and linesThatFit, which counts the whole lines a height holds. The cases cover
 * breaks after a space or hyphen, at explicit line breaks and between the characters of a word too
 * long for a line. They also check that only lines wholly inside the box are kept. All sizes come
 * from FixedWidthMeasurer.
 */
#include "platform/report/text_fitting.h"

#include <gtest/gtest.h>

namespace platform::report {
namespace {

// 9 point: 12 px characters, each 7 px wide, lines 13.8 px apart.
const FontFace kFont{"Courier New", 9, false};
const FixedWidthMeasurer kMeasurer;

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += "[" + line + "]";
    return out;
}

struct FitCase {
    const char* name;
    const char* text;
    double widthPx;
    double heightPx;
    const char* lines;
};

// 10 characters need 70 + 1 px; 11 need 78.
constexpr FitCase kCases[] = {
    {"fits whole", "abcdefghij", 71, 14, "[abcdefghij]"},
    {"one pixel short of fitting", "abcdefghij", 70.9, 14, "[abcdefghi]"},
    {"empty text prints nothing", "", 71, 14, ""},
    {"breaks after a space", "abcd efgh ijkl", 71, 50, "[abcd efgh ][ijkl]"},
    {"breaks after a hyphen", "abcd-efgh-ijkl", 71, 50, "[abcd-efgh-][ijkl]"},
    {"trailing blank does not push a word off", "abcdefghij klm", 71, 50, "[abcdefghij ][klm]"},
    {"over-long word cut between characters", "abcdefghijklmnopqrstuvwxy", 71, 50, "[abcdefghij][klmnopqrst][uvwxy]"},
    {"rest of a cut word joins the next words", "abcdefghijkl mn", 71, 50, "[abcdefghij][kl mn]"},
    {"only lines wholly inside the box", "abcd efgh ijkl mnop", 71, 27.6, "[abcd efgh ][ijkl mnop]"},
    {"one-line box keeps the first line", "abcd efgh ijkl mnop", 71, 17, "[abcd efgh ]"},
    {"one-line box, over-long word keeps its head", "abcdefghijklmnopqrstuvwxy", 71, 17, "[abcdefghij]"},
    {"box lower than a line prints nothing", "abc", 71, 13, ""},
    {"line breaks start new lines", "ab\r\ncd\nef", 71, 50, "[ab][cd][ef]"},
    {"box narrower than a character still advances", "abc", 5, 50, "[a][b][c]"},
};

TEST(TextFitting, splitsCutsAndKeepsOnlyWholeLines)
{
    for (const FitCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(joined(fitText(c.text, kFont, FitBox{c.widthPx, c.heightPx}, kMeasurer)), c.lines);
    }
}

TEST(TextFitting, linesThatFitCountsWholeLinesOnly)
{
    // At 13.8 px apart, 13.8 holds one line and 27.6 holds two, and a hair less holds one fewer,
    // so counts round down.
    EXPECT_EQ(linesThatFit(kFont, 13.79, kMeasurer), 0);
    EXPECT_EQ(linesThatFit(kFont, 13.8, kMeasurer), 1);
    EXPECT_EQ(linesThatFit(kFont, 27.59, kMeasurer), 1);
    EXPECT_EQ(linesThatFit(kFont, 27.6, kMeasurer), 2);
}

} // namespace
} // namespace platform::report
