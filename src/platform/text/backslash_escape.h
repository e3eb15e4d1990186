#pragma once
// Text in a line of TAB-separated cells: the backslash, TAB and line ends
// written as \\, \t, \n and \r, so that a cell never splits its line.
#include <string>
#include <string_view>

namespace platform {

inline void appendBackslashEscaped(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out.push_back(c);
        }
    }
}

} // namespace platform
