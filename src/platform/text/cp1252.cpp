/*
 * Converts between single-byte Windows-1252 text and UTF-8. Bytes below 0x80, and bytes from 0xA0
 * up, equal their code points; bytes 0x80..0x9F go through kHigh, which toCp1252 searches in
 * reverse. utf8ToCp1252 decodes by hand. It rejects bad lead bytes, cut sequences, overlong forms,
 * surrogates and values past the Unicode range, and writes "?" for each of these and for any
 * character the code page lacks.
 */
#include "platform/text/cp1252.h"

#include <cstdint>

namespace platform {

namespace {

// Code points of bytes 0x80..0x9F. The five bytes Windows-1252 leaves
// undefined map to the C1 control of the same value, as Windows does.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// At most three bytes are needed, because callers pass either a byte value or a kHigh entry, and
// none is above 0xFFFF. Example: 0xE9 gives 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char toCp1252(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

std::string cp1252ToUtf8(std::string_view text)
{
    std::string out;
    // This is only a lower bound: each byte from 0x80 up takes two or three bytes.
    out.reserve(text.size());
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out.push_back(ch);
        else if (b < 0xA0)
            appendUtf8(out, kHigh[b - 0x80]);
        else
            appendUtf8(out, b);
    }
    return out;
}

std::string utf8ToCp1252(std::string_view text)
{
    std::size_t replaced = 0;
    return utf8ToCp1252(text, replaced);
}

std::string utf8ToCp1252(std::string_view text, std::size_t& replaced)
{
    replaced = 0;
    std::string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        char32_t min;
        // Bytes 0x80..0xC1 and from 0xF5 up cannot start a sequence, and each is replaced on its
        // own.
        if (b >= 0xC2 && b <= 0xDF) { extra = 1; cp = b & 0x1F; min = 0x80; }
        else if (b >= 0xE0 && b <= 0xEF) { extra = 2; cp = b & 0x0F; min = 0x800; }
        else if (b >= 0xF0 && b <= 0xF4) { extra = 3; cp = b & 0x07; min = 0x10000; }
        else { out.push_back('?'); ++replaced; ++i; continue; }
        // A broken sequence becomes one "?" for its lead byte and the
        // continuation bytes that were valid; decoding resumes after them.
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= n || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        }
        // On a bad continuation byte j stands on that byte, so it is read again as a possible
        // lead. An overlong form such as E0 80 80 decodes to 0, which is below min, and is dropped
        // whole.
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back('?');
            ++replaced;
            i = j;
            continue;
        }
        out.push_back(toCp1252(cp));
        // An ASCII "?" never reaches this point, so a "?" here means a code point the code page
        // lacks.
        if (out.back() == '?') ++replaced;
        i = j;
    }
    return out;
}

std::string cp1252HeadToUtf8(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes) return cp1252ToUtf8(text);
    return cp1252ToUtf8(text.substr(0, maxBytes)) + "…";
}

} // namespace platform
