#include "output/html_text.h"

#include <cstdint>

namespace output {

namespace {

// True for the bytes that cannot be copied as they stand.
constexpr bool special(unsigned char c)
{
    return c == '<' || c == '>' || c == '&' || c == '"' || c == '\r' || c == '\n';
}

void appendEscaped(std::string& out, char c)
{
    switch (c) {
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '&': out += "&amp;"; break;
    case '"': out += "&quot;"; break;
    default: out += c; break;
    }
}

} // namespace

void appendHtmlCellText(std::string& out, std::string_view text)
{
    if (text.empty()) {
        out += "&nbsp;";
        return;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        // Copy the run of plain bytes in one go: most texts have no special byte.
        std::size_t j = i;
        while (j < text.size() && !special(static_cast<unsigned char>(text[j])))
            ++j;
        out.append(text.data() + i, j - i);
        if (j == text.size())
            break;
        const char c = text[j];
        if (c == '\r' || c == '\n') {
            out += "<br>";
            if (c == '\r' && j + 1 < text.size() && text[j + 1] == '\n')
                ++j;
        } else {
            appendEscaped(out, c);
        }
        i = j + 1;
    }
}

void escapeHtmlCellTextFrom(std::string& out, std::size_t from)
{
    const auto plain = [&] {
        for (std::size_t i = from; i < out.size(); ++i)
            if (special(static_cast<unsigned char>(out[i])))
                return false;
        return true;
    };
    if (out.size() > from && plain())
        return;
    const std::string text = out.substr(from);
    out.resize(from);
    appendHtmlCellText(out, text);
}

void appendHtmlUtf8Text(std::string& out, std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            appendEscaped(out, static_cast<char>(c));
            ++i;
            continue;
        }
        const int length = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        std::uint32_t code = length == 4 ? c & 0x07u : length == 3 ? c & 0x0Fu : c & 0x1Fu;
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + k]);
            valid = (cc & 0xC0) == 0x80;
            code = (code << 6) | (cc & 0x3Fu);
        }
        valid = valid && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)
                && !(length == 3 && code < 0x800) && !(length == 4 && code < 0x10000);
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        out += "&#";
        out += std::to_string(code);
        out += ';';
        i += static_cast<std::size_t>(length);
    }
}

} // namespace output
