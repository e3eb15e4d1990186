// Cell texts and the title as they go into the page.
#include "output/html_text.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlText, escapesMarkupAndKeepsEveryOtherByte)
{
    struct Case {
        const char* text;
        const char* html;
    };
    constexpr Case kCases[] = {
        {"", "&nbsp;"},
        {" ", " "},
        {"Affitto", "Affitto"},
        {"a<b>c", "a&lt;b&gt;c"},
        {"Rossi & Figli", "Rossi &amp; Figli"},
        {"\"box\"", "&quot;box&quot;"},
        {"&amp;", "&amp;amp;"},
        {"citt\xE0 \x80 5", "citt\xE0 \x80 5"},  // Windows-1252 bytes as they stand
        {"uno\r\ndue\ntre\rquattro", "uno<br>due<br>tre<br>quattro"},
        {"\r\n\r\n", "<br><br>"},
        {"'", "'"},
        // Blanks keep the width they have in the grid; one between words
        // stays a blank, so that the line can still wrap there.
        {"  rientro", "&nbsp;&nbsp;rientro"},
        {"a  b   c d", "a &nbsp;b &nbsp;&nbsp;c d"},
        {"fine ", "fine&nbsp;"},
        {"uno\r\n  due \n tre", "uno<br>&nbsp;&nbsp;due&nbsp;<br>&nbsp;tre"},
        {"   ", "&nbsp;&nbsp;&nbsp;"},
        {"a < b", "a &lt; b"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::string out = "x";
        output::appendHtmlCellText(out, c.text);
        EXPECT_EQ(out, std::string("x") + c.html);
        // Escaped where it was appended: the same.
        std::string inPlace = std::string("x") + c.text;
        output::escapeHtmlCellTextFrom(inPlace, 1);
        EXPECT_EQ(inPlace, out);
    }
}

TEST(HtmlText, writesAPathWithCharacterReferencesBeyondAscii)
{
    struct Case {
        const char* utf8;
        const char* html;
    };
    constexpr Case kCases[] = {
        {"/home/anna/prog/ScadLst.html", "/home/anna/prog/ScadLst.html"},
        {"/home/nicol\xC3\xB2/ScadLst.html", "/home/nicol&#242;/ScadLst.html"},
        {"/tmp/\xE2\x82\xAC & <x>/\xF0\x9F\x93\x81", "/tmp/&#8364; &amp; &lt;x&gt;/&#128193;"},
        {"/tmp/\xE0/a", "/tmp/?/a"},        // a Latin-1 byte, not UTF-8
        {"/tmp/\xC3", "/tmp/?"},            // cut short
        {"/tmp/\xC0\xAF", "/tmp/??"},       // overlong "/"
        {"/tmp/\xED\xA0\x80", "/tmp/???"},  // a surrogate
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.utf8);
        std::string out;
        output::appendHtmlUtf8Text(out, c.utf8);
        EXPECT_EQ(out, c.html);
    }
}

} // namespace
