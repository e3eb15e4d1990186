#pragma once
// Names (fields, fonts) are matched without regard to case. Only the ASCII
// letters fold: the names are ASCII, and a Windows-1252 letter above 0x7F
// folding by the machine's locale would make a match depend on the machine.
#include <cstddef>
#include <string_view>

namespace platform {

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

} // namespace platform
