#include "ui/texts/interface_texts.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Lower case of a Windows-1252 character, as the desktop's Western locale
// folds it: ASCII, the Latin-1 letters (not the multiplication and division
// signs) and the three letter pairs of the 0x80 block.
unsigned char foldChar(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A: return 0x9A;  // S caron
    case 0x8C: return 0x9C;  // OE
    case 0x8E: return 0x9E;  // Z caron
    case 0x9F: return 0xFF;  // Y diaeresis
    default: return c;
    }
}

std::string fold(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = static_cast<char>(foldChar(static_cast<unsigned char>(c)));
    return out;
}

struct Table {
    std::vector<std::pair<std::string, std::string>> entries;  // key as first entered, shown text
    std::unordered_map<std::string, std::size_t> index;        // folded key -> entry
};

Table& table()
{
    static Table t;
    return t;
}

} // namespace

void SetInterfaceText(std::string_view defaultText, std::string_view shownText)
{
    Table& t = table();
    auto [it, inserted] = t.index.try_emplace(fold(defaultText), t.entries.size());
    if (inserted)
        t.entries.emplace_back(std::string(defaultText), std::string(shownText));
    else
        t.entries[it->second].second = std::string(shownText);
}

std::string GetInterfaceText(std::string_view defaultText)
{
    const Table& t = table();
    auto it = t.index.find(fold(defaultText));
    return it == t.index.end() ? std::string(defaultText) : t.entries[it->second].second;
}

std::string InterfaceTextKey(std::string_view defaultText)
{
    const Table& t = table();
    auto it = t.index.find(fold(defaultText));
    return it == t.index.end() ? std::string() : t.entries[it->second].first;
}

std::size_t InterfaceTextCount() { return table().entries.size(); }

void ClearInterfaceTexts()
{
    table().entries.clear();
    table().index.clear();
}
