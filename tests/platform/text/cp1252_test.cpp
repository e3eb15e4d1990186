#include "platform/text/cp1252.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace platform {
namespace {

TEST(Cp1252, everyByteSurvivesTheTripThroughUtf8)
{
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string utf8 = cp1252ToUtf8(all);
    EXPECT_EQ(utf8ToCp1252(utf8), all);
}

TEST(Cp1252, mapsTheWindowsCharactersToTheirCodePoints)
{
    EXPECT_EQ(cp1252ToUtf8("\x80"), "\xE2\x82\xAC");          // euro sign
    EXPECT_EQ(cp1252ToUtf8("\x92"), "\xE2\x80\x99");          // right single quote
    EXPECT_EQ(cp1252ToUtf8("Citt\xE0"), "Citt\xC3\xA0");     // à
    EXPECT_EQ(cp1252ToUtf8("\x81"), "\xC2\x81");              // undefined: same C1 control
    EXPECT_EQ(utf8ToCp1252("\xE2\x82\xAC 10"), "\x80 10");
    EXPECT_EQ(utf8ToCp1252("perch\xC3\xA9"), "perch\xE9");
}

TEST(Cp1252, writesAQuestionMarkForWhatItCannotHold)
{
    struct Case {
        const char* utf8;
        const char* cp1252;
    } cases[] = {
        {"\xE2\x86\x92", "?"},              // arrow: not in the code page
        {"a\xF0\x9F\x98\x80" "b", "a?b"},   // emoji
        {"\xC2\x80", "?"},                  // C1 control 0x80: the byte means the euro sign
        {"\xFF", "?"},                      // never valid in UTF-8
        {"\xC3", "?"},                      // cut short at the end
        {"\xC3" "a", "?a"},                 // cut short before a plain character
        {"\xE2\x82", "?"},
        {"\xC0\xAF", "??"},                 // overlong form
        {"\xED\xA0\x80", "?"},              // surrogate
        {"\x80", "?"},                      // stray continuation byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf8ToCp1252(c.utf8), c.cp1252);
        // Each "?" it wrote is counted as replaced.
        std::size_t replaced = 99;
        const std::string held = utf8ToCp1252(c.utf8, replaced);
        EXPECT_EQ(replaced, static_cast<std::size_t>(std::count(held.begin(), held.end(), '?')));
    }
    std::size_t replaced = 99;
    EXPECT_EQ(utf8ToCp1252("? \xCE\xA9mega \xF0\x9F\x98\x80 \xE4\xB8\xAD\xE6\x96\x87 \xE2\x82\xAC", replaced), "? ?mega ? ?? \x80");
    EXPECT_EQ(replaced, 4u) << "a question mark written is not one replaced";
}

} // namespace
} // namespace platform
