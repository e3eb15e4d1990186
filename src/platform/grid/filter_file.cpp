#include "platform/grid/filter_file.h"

// Filter file format, version 1. Plain ASCII text, one item per line, LF line
// ends (CR LF is read too); blank lines and lines starting with "#" are
// skipped.
//
//   SCADENZARIO-FILTER 1                  first line, always
//   GROUP <AND|OR|NOT_AND|NOT_OR>         opens a group; the first is the root
//   COND <field> <OPERATOR> <value>...    a condition of the innermost open group
//   END                                   closes the innermost open group
//
// <field> is the column's field name (matched without regard to case).
// <OPERATOR> is one of EQUAL NOT_EQUAL LESS LESS_EQUAL GREATER GREATER_EQUAL
// LIKE NOT_LIKE BLANK NOT_BLANK BETWEEN NOT_BETWEEN IN NOT_IN YESTERDAY TODAY
// TOMORROW LAST_WEEK LAST_MONTH LAST_YEAR THIS_WEEK THIS_MONTH THIS_YEAR
// NEXT_WEEK NEXT_MONTH NEXT_YEAR, and must be one the column offers in the
// filter builder. Values, as many as the operator takes (one or more for IN
// and NOT_IN), separated by one blank, each of the column's type or NULL:
//   NULL                 a missing value
//   DATE 2005-06-01      year-month-day
//   AMOUNT 1234.5        decimal point, shortest form that reads back exactly
//   TEXT "..."           Windows-1252 bytes; '"' and '\' as \" and \\, every
//                        byte outside 0x20..0x7E as \xHH
// A file written by hand in UTF-8 (it starts with a byte-order mark, or it
// is valid UTF-8 with bytes above 0x7F) is read as UTF-8: its texts become
// Windows-1252, "?" for a character that has no place there. \xHH stays a
// Windows-1252 byte. Files are always written in the form above.
// Exactly one root group, closed, and nothing after it.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/files/error.h"
#include "platform/files/file_reader.h"
#include "platform/regional/amount_range.h"
#include "platform/files/replacing_file.h"
#include "platform/text/ascii_case.h"
#include "platform/text/cp1252.h"

namespace platform::grid {

namespace {

constexpr std::string_view kHeader = "SCADENZARIO-FILTER 1";

constexpr std::array<std::string_view, kFilterOperatorCount> kOperatorNames = {
    "EQUAL", "NOT_EQUAL", "LESS", "LESS_EQUAL", "GREATER", "GREATER_EQUAL",
    "LIKE", "NOT_LIKE", "BLANK", "NOT_BLANK",
    "BETWEEN", "NOT_BETWEEN", "IN", "NOT_IN",
    "YESTERDAY", "TODAY", "TOMORROW",
    "LAST_WEEK", "LAST_MONTH", "LAST_YEAR",
    "THIS_WEEK", "THIS_MONTH", "THIS_YEAR",
    "NEXT_WEEK", "NEXT_MONTH", "NEXT_YEAR",
};
constexpr std::array<std::string_view, 4> kBoolNames = {"AND", "OR", "NOT_AND", "NOT_OR"};

// --- Writing ---------------------------------------------------------------

void writeValue(std::string& out, const FilterValue& v, FieldType type)
{
    if (v.null) {
        out += "NULL";
        return;
    }
    char buf[64];
    switch (type) {
    case FieldType::Date: {
        int y = 0, m = 0, d = 0;
        splitDate(static_cast<Date>(v.number), y, m, d);
        std::snprintf(buf, sizeof buf, "DATE %04d-%02d-%02d", y, m, d);
        out += buf;
        return;
    }
    case FieldType::Amount: {
        out += "AMOUNT ";
        auto r = std::to_chars(buf, buf + sizeof buf, v.number);
        out.append(buf, r.ptr);
        return;
    }
    case FieldType::Text:
        out += "TEXT \"";
        for (char ch : v.text) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += ch;
            } else if (c < 0x20 || c > 0x7E) {
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            } else {
                out += ch;
            }
        }
        out += '"';
        return;
    }
}

void writeNode(std::string& out, const FilterNode& node, const FilterColumns& columns)
{
    if (node.group) {
        out += "GROUP ";
        out += kBoolNames[static_cast<std::size_t>(node.boolOperator)];
        out += '\n';
        for (const FilterNode& c : node.children) writeNode(out, c, columns);
        out += "END\n";
        return;
    }
    if (node.column < 0 || node.column >= static_cast<int>(columns.size())) return;
    const FilterColumn& col = columns[static_cast<std::size_t>(node.column)];
    out += "COND ";
    out += col.fieldName;
    out += ' ';
    out += kOperatorNames[static_cast<std::size_t>(node.op)];
    for (const FilterValue& v : node.values) {
        out += ' ';
        writeValue(out, v, col.type);
    }
    out += '\n';
}

// --- Reading ---------------------------------------------------------------

struct Fault {
    std::string message;
};

class LineReader {
public:
    explicit LineReader(std::string_view line) : s_(line) {}

    bool atEnd() const { return pos_ >= s_.size(); }

    std::string_view word()
    {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] != ' ') ++pos_;
        std::string_view w = s_.substr(start, pos_ - start);
        if (pos_ < s_.size()) ++pos_;  // the one blank between items
        if (w.empty()) throw Fault{"elemento mancante"};
        return w;
    }

    std::string quoted()
    {
        if (pos_ >= s_.size() || s_[pos_] != '"') throw Fault{"testo senza virgolette"};
        ++pos_;
        std::string out;
        for (;;) {
            if (pos_ >= s_.size()) throw Fault{"testo non chiuso"};
            const char c = s_[pos_++];
            if (c == '"') break;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) throw Fault{"testo non chiuso"};
            const char e = s_[pos_++];
            if (e == '"' || e == '\\') {
                out += e;
            } else if (e == 'x' && pos_ + 2 <= s_.size()) {
                unsigned value = 0;
                auto r = std::from_chars(s_.data() + pos_, s_.data() + pos_ + 2, value, 16);
                if (r.ec != std::errc() || r.ptr != s_.data() + pos_ + 2) throw Fault{"sequenza \\x non valida"};
                out += static_cast<char>(value);
                pos_ += 2;
            } else {
                throw Fault{"sequenza di escape non valida"};
            }
        }
        if (pos_ < s_.size()) {
            if (s_[pos_] != ' ') throw Fault{"testo seguito da altri caratteri"};
            ++pos_;
        }
        return out;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

std::string amountLimits()
{
    // As the user writes amounts, in the desktop's regional form.
    return "ammessi da " + formatAmount(-kLargestAmount) + " a " + formatAmount(kLargestAmount);
}

std::string quote(std::string_view s)
{
    std::string out = "\"";
    for (char c : s.substr(0, 40)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    if (s.size() > 40) out += "...";
    return out + "\"";
}

FilterValue readValue(LineReader& in, const FilterColumn& col)
{
    const std::string_view tag = in.word();
    if (tag == "NULL") return FilterValue{};
    const std::string_view expected = col.type == FieldType::Date ? "DATE" : col.type == FieldType::Amount ? "AMOUNT" : "TEXT";
    if (tag != expected)
        throw Fault{"valore " + quote(tag) + " non adatto alla colonna " + quote(col.caption)};
    if (col.type == FieldType::Text) return textValue(in.quoted());
    const std::string_view w = in.word();
    if (col.type == FieldType::Date) {
        int y = 0, m = 0, d = 0;
        auto part = [&](std::size_t at, std::size_t len, int& out) {
            if (at + len > w.size()) return false;
            auto r = std::from_chars(w.data() + at, w.data() + at + len, out);
            return r.ec == std::errc() && r.ptr == w.data() + at + len;
        };
        if (w.size() != 10 || w[4] != '-' || w[7] != '-' || !part(0, 4, y) || !part(5, 2, m) || !part(8, 2, d)
            || !isValidDate(y, m, d))
            throw Fault{"data non valida " + quote(w)};
        return dateValue(makeDate(y, m, d));
    }
    double a = 0;
    auto r = std::from_chars(w.data(), w.data() + w.size(), a);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(a))
        throw Fault{"importo non valido " + quote(w)};
    // Only amounts the builder's own fields take: the others would be shown,
    // compared and written back in forms no register amount has.
    if (!amountInRange(a)) throw Fault{"importo fuori dai limiti " + quote(w) + ": " + amountLimits()};
    return amountValue(a);
}

FilterNode readCondition(LineReader& in, const FilterColumns& columns)
{
    const std::string_view field = in.word();
    int column = -1;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (equalIgnoringCase(columns[i].fieldName, field)) column = static_cast<int>(i);
    if (column < 0) throw Fault{"colonna sconosciuta " + quote(field)};
    const FilterColumn& col = columns[static_cast<std::size_t>(column)];

    const std::string_view name = in.word();
    int op = -1;
    for (std::size_t i = 0; i < kOperatorNames.size(); ++i)
        if (kOperatorNames[i] == name) op = static_cast<int>(i);
    if (op < 0) throw Fault{"operatore sconosciuto " + quote(name)};
    FilterNode node = FilterNode::makeCondition(column, static_cast<FilterOperator>(op));
    const std::vector<FilterOperator> allowed = operatorsFor(col, FilterDialog::Builder);
    if (std::find(allowed.begin(), allowed.end(), node.op) == allowed.end())
        throw Fault{"operatore " + quote(name) + " non ammesso per la colonna " + quote(col.caption)};

    while (!in.atEnd()) node.values.push_back(readValue(in, col));
    const std::size_t n = node.values.size();
    const bool countOk = operatorTakesList(node.op) ? n >= 1 : n == static_cast<std::size_t>(operatorValueCount(node.op));
    if (!countOk) throw Fault{"numero di valori errato per " + quote(name)};
    return node;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A byte-order mark, or valid UTF-8 that uses more than ASCII.
bool writtenInUtf8(std::string_view s)
{
    if (s.starts_with(kByteOrderMark)) return true;
    bool beyondAscii = false;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        beyondAscii = true;
        std::size_t n = 0;
        char32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1Fu; }
        else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0Fu; }
        else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07u; }
        else return false;
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return false;
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0u) != 0x80u) return false;
            cp = (cp << 6) | (t & 0x3Fu);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return beyondAscii;
}

} // namespace

std::string writeFilter(const FilterNode& root, const FilterColumns& columns)
{
    std::string out(kHeader);
    out += '\n';
    if (root.group) {
        writeNode(out, root, columns);
    } else {
        FilterNode wrapped = FilterNode::makeGroup();
        wrapped.children.push_back(root);
        writeNode(out, wrapped, columns);
    }
    return out;
}

FileResult<FilterNode> readFilter(std::string_view bytes, const FilterColumns& columns)
{
    if (bytes.size() > kMaxFilterFileSize) return FileError{"file troppo grande", 0, FileFault::TooLarge};
    std::string fromUtf8;
    if (writtenInUtf8(bytes)) {
        if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
        fromUtf8 = utf8ToCp1252(bytes);
        bytes = fromUtf8;
    }
    std::vector<FilterNode> open;  // the open groups, root first
    std::optional<FilterNode> root;
    bool sawHeader = false;
    int lineNo = 0;
    std::size_t pos = 0;
    int rows = 0;  // groups and conditions: the builder's rows
    auto countRow = [&rows] {
        if (++rows > kMaxFilterRows)
            throw Fault{"troppe righe: un filtro ne ha al massimo " + std::to_string(kMaxFilterRows)};
    };
    try {
        while (pos < bytes.size()) {
            std::size_t end = bytes.find('\n', pos);
            if (end == std::string_view::npos) end = bytes.size();
            std::string_view line = bytes.substr(pos, end - pos);
            pos = end + 1;
            ++lineNo;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!sawHeader) {
                if (line != kHeader) throw Fault{"non e' un file di filtro"};
                sawHeader = true;
                continue;
            }
            if (line.empty() || line.front() == '#') continue;
            LineReader in(line);
            const std::string_view keyword = in.word();
            if (root) throw Fault{"testo dopo la fine del filtro"};
            if (keyword == "GROUP") {
                const std::string_view name = in.word();
                int op = -1;
                for (std::size_t i = 0; i < kBoolNames.size(); ++i)
                    if (kBoolNames[i] == name) op = static_cast<int>(i);
                if (op < 0 || !in.atEnd()) throw Fault{"operatore di gruppo sconosciuto " + quote(name)};
                if (static_cast<int>(open.size()) >= kMaxFilterDepth) throw Fault{"gruppi annidati troppo in profondita'"};
                countRow();
                open.push_back(FilterNode::makeGroup(static_cast<BoolOperator>(op)));
            } else if (keyword == "COND") {
                if (open.empty()) throw Fault{"condizione fuori da un gruppo"};
                countRow();
                open.back().children.push_back(readCondition(in, columns));
            } else if (keyword == "END") {
                if (open.empty() || !in.atEnd()) throw Fault{"END senza gruppo aperto"};
                FilterNode done = std::move(open.back());
                open.pop_back();
                if (open.empty()) root = std::move(done);
                else open.back().children.push_back(std::move(done));
            } else {
                throw Fault{"riga non riconosciuta " + quote(line)};
            }
        }
        if (!sawHeader) {
            lineNo = 0;
            throw Fault{"il file e' vuoto"};
        }
        if (!root) {
            lineNo = 0;
            throw Fault{open.empty() ? "nessun gruppo nel filtro" : "gruppo non chiuso"};
        }
    } catch (const Fault& f) {
        return FileError{f.message, lineNo};
    }
    return std::move(*root);
}

FileResult<FilterNode> loadFilterFile(const std::string& path, const FilterColumns& columns)
{
    FileResult<std::string> bytes = readWholeFile(path, kMaxFilterFileSize);
    if (!bytes.ok()) return std::move(bytes.error());
    return readFilter(bytes.value(), columns);
}

FileResult<void> saveFilterFile(const std::string& path, const FilterNode& root, const FilterColumns& columns)
{
    const std::string bytes = writeFilter(root, columns);
    try {
        ReplacingFile file(path);
        file.write(bytes);
        file.commit();
    } catch (const ReplacingFile::Failure& failure) {
        std::string reason = failure.reason;
        if (!reason.empty() && reason.back() == '.') reason.pop_back();
        return FileError{"Impossibile scrivere il file \"" + std::filesystem::path(path).filename().string() + "\": "
                         + reason + "."};
    } catch (const Error& e) {
        return FileError{"Impossibile scrivere il file \"" + std::filesystem::path(path).filename().string() + "\": "
                         + e.what()};
    }
    return {};
}

} // namespace platform::grid
