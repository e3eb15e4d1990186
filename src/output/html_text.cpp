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

constexpr bool lineEnd(std::string_view text, std::size_t i)
{
    return i == text.size() || text[i] == '\r' || text[i] == '\n';
}

// True for a blank the browser would drop: at the start or end of a line,
// or followed by another blank. A single blank between words stays a blank.
// A text of one blank alone (the flag of an entry not settled) shows
// nothing either way and stays as it is.
constexpr bool collapsingBlank(std::string_view text, std::size_t i, std::size_t lineStart)
{
    return text[i] == ' ' && text.size() > 1 && (i == lineStart || lineEnd(text, i + 1) || text[i + 1] == ' ');
}

} // namespace

void appendHtmlCellText(std::string& out, std::string_view text)
{
    if (text.empty()) {
        out += "&nbsp;";
        return;
    }
    std::size_t i = 0;
    std::size_t lineStart = 0;
    while (i < text.size()) {
        // Copy the run of plain bytes in one go: most texts have no special byte.
        std::size_t j = i;
        while (j < text.size() && !special(static_cast<unsigned char>(text[j])) && !collapsingBlank(text, j, lineStart))
            ++j;
        out.append(text.data() + i, j - i);
        if (j == text.size())
            break;
        const char c = text[j];
        if (c == ' ') {
            // Blanks as the grid shows them: a run keeps its width, at the
            // start and end of a line too; its first blank, between words,
            // still lets the line wrap there.
            std::size_t end = j;
            while (end < text.size() && text[end] == ' ')
                ++end;
            const bool between = j != lineStart && !lineEnd(text, end);
            for (std::size_t k = j; k < end; ++k)
                out += between && k == j ? " " : "&nbsp;";
            i = end;
            continue;
        }
        if (c == '\r' || c == '\n') {
            out += "<br>";
            if (c == '\r' && j + 1 < text.size() && text[j + 1] == '\n')
                ++j;
            lineStart = j + 1;
        } else {
            appendEscaped(out, c);
        }
        i = j + 1;
    }
}

void escapeHtmlCellTextFrom(std::string& out, std::size_t from)
{
    const auto plain = [&] {
        const std::string_view text = std::string_view(out).substr(from);
        for (std::size_t i = 0; i < text.size(); ++i)
            if (special(static_cast<unsigned char>(text[i])) || collapsingBlank(text, i, 0))
                return false;
        return true;
    };
    if (out.size() > from && plain())
        return;
    const std::string text = out.substr(from);
    out.resize(from);
    appendHtmlCellText(out, text);
}

namespace {

// Every character of a UTF-8 text beyond ASCII as a numeric character
// reference; ASCII escaped as entities, or copied when `escapeAscii` is false.
void appendUtf8References(std::string& out, std::string_view text, bool escapeAscii)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (escapeAscii)
                appendEscaped(out, static_cast<char>(c));
            else
                out += static_cast<char>(c);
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

} // namespace

void appendHtmlUtf8Text(std::string& out, std::string_view text) { appendUtf8References(out, text, true); }

void appendHtmlCellUtf8Text(std::string& out, std::string_view text)
{
    // The cell's blanks and line breaks as for any cell (they are ASCII, and
    // the bytes beyond it pass as they stand), then its other characters.
    std::string cell;
    appendHtmlCellText(cell, text);
    appendUtf8References(out, cell, false);
}

} // namespace output
