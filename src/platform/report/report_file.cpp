/*
 * Writes a laid-out report as tab-separated text lines and reads it back. A file holds a magic and
 * version line, a title line, a page-size line, one line per style and a page count. After these,
 * each page is a "P" line followed by its text items ("T", or "W" for UTF-8 whole texts) and line
 * items ("L"), and the file closes with an "end" line. Reader checks every field and bound in that
 * fixed order and reports the first failure with its line number. Saving streams the pages from a
 * ReportPages into a ReplacingFile in chunks, and loading refuses other files on their first
 * bytes.
 */
#include "platform/report/report_file.h"

#include "platform/text/backslash_escape.h"

#include "platform/files/file_reader.h"
#include "platform/files/replacing_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform::report {

const char* const kReportFileExtension = "srp";

namespace {

constexpr std::string_view kMagic = "SCADREPORT";
// This message is shared by the header check in read() and by the early check in loadReportFile.
constexpr const char* kNotAReport = "non è un report salvato dal programma";
// read() refuses any other version number.
constexpr int kVersion = 1;
// No paper is longer: a larger side is a damaged file, whose page the
// preview could not even size in pixels.
constexpr double kMaxPageSideMm = 100000;
// Measures of a page's contents: what a page and a type face can hold. A
// larger one is a damaged file that would stall the painter or the PDF.
constexpr double kMaxPointSize = 1000;
constexpr double kMaxPenMm = 100;

// Reverses the four escapes. A backslash followed by t becomes a tab, while a backslash followed
// by any other letter, or one at the very end of the text, makes the whole text invalid.
std::optional<std::string> unescape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

// to_chars without a format writes the shortest text that reads back to the same double, so
// parseNumber restores the written values exactly. 32 bytes hold any double.
void appendNumber(std::string& out, double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

char alignmentCode(Alignment a)
{
    return a == Alignment::Center ? 'C' : a == Alignment::Right ? 'R' : 'L';
}

// Always returns at least one field. Consecutive or trailing tabs give empty fields: "a", tab,
// tab, "b" splits into "a", an empty field and "b".
std::vector<std::string_view> splitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// A number as the writer writes it: the whole field, never "nan" or "inf".
template <typename T>
bool parseNumber(std::string_view text, T& value, int base = 10)
{
    const char* end = text.data() + text.size();
    std::from_chars_result result;
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars accepts "inf" and "nan", so non-finite results are refused next.
        result = std::from_chars(text.data(), end, value);
        if (!std::isfinite(value))
            return false;
    } else {
        result = std::from_chars(text.data(), end, value, base);
    }
    // The whole field must be consumed: "12x" or an empty field fails. Colours are parsed with
    // base 16.
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Reads the sections in fixed order, keeping the byte offset and the number of the last line read,
// so each failure names its line. styleCount_ counts the styles accepted so far, which is the
// bound for item style indices.
class Reader {
public:
    explicit Reader(const std::string& content) : content_(content) {}

    FileResult<Document> read()
    {
        Document doc;
        auto fields = nextFields();
        int version = 0;
        // The first line must be exactly the magic and a version number.
        if (fields.size() != 2 || fields[0] != kMagic || !parseNumber(fields[1], version))
            return fail(kNotAReport);
        if (version != kVersion)
            return fail("versione del formato non supportata");

        fields = nextFields();
        if (fields.size() != 2 || fields[0] != "title")
            return fail("manca il titolo");
        auto title = unescape(fields[1]);
        if (!title)
            return fail("testo non valido");
        doc.title = *title;

        fields = nextFields();
        // Both page sides must lie in the range above 0 up to 100000 mm.
        if (fields.size() != 3 || fields[0] != "page" || !parseNumber(fields[1], doc.pageWidth) ||
            !parseNumber(fields[2], doc.pageHeight) || doc.pageWidth <= 0 || doc.pageHeight <= 0 ||
            doc.pageWidth > kMaxPageSideMm || doc.pageHeight > kMaxPageSideMm)
            return fail("manca il formato della pagina, o è fuori dai limiti (da 0 a 100000 mm)");

        // Style lines run up to the first line that is not a style. The loop leaves that line in
        // fields for the page-count check that follows.
        for (fields = nextFields(); !fields.empty() && fields[0] == "style"; fields = nextFields()) {
            ItemStyle style;
            int bold = 0;
            // The seven fields are the kind, family, point size, bold flag, colour, alignment and
            // pen width in mm.
            if (fields.size() != 7 || !parseNumber(fields[2], style.font.pointSize) || !parseNumber(fields[3], bold) ||
                !parseNumber(fields[6], style.penWidthMm))
                return fail("stile non valido");
            if (!(style.font.pointSize > 0 && style.font.pointSize <= kMaxPointSize))
                return fail("corpo del carattere fuori dai limiti (da 0 a 1000 punti): " + std::string(fields[2]));
            if (!(style.penWidthMm >= 0 && style.penWidthMm <= kMaxPenMm))
                return fail("spessore della penna fuori dai limiti (da 0 a 100 mm): " + std::string(fields[6]));
            auto family = unescape(fields[1]);
            if (!family)
                return fail("stile non valido");
            style.font.family = *family;
            style.font.bold = bold != 0;
            // The colour is either "window" or hexadecimal RGB, as appendHeader writes it.
            if (fields[4] == "window")
                style.color = ColorSpec::windowTextColor();
            else if (!parseNumber(fields[4], style.color.rgb, 16))
                return fail("colore non valido");
            if (fields[5] == "L")
                style.alignment = Alignment::Left;
            else if (fields[5] == "C")
                style.alignment = Alignment::Center;
            else if (fields[5] == "R")
                style.alignment = Alignment::Right;
            else
                return fail("allineamento non valido");
            // styleIndex returns the existing index for an equal style without growing the list,
            // so a duplicate leaves the count unchanged and is refused. This keeps the style
            // indices in the file equal to the document's indices.
            doc.styleIndex(style);
            if (doc.styles().size() != styleCount_ + 1)
                return fail("stile ripetuto");
            ++styleCount_;
        }

        std::size_t pageCount = 0;
        // The declared count is compared with the pages actually read only after the end line.
        if (fields.size() != 2 || fields[0] != "pages" || !parseNumber(fields[1], pageCount))
            return fail("manca il numero delle pagine");

        // Items that come before the first "P" line have no page and are refused.
        Page* page = nullptr;
        for (fields = nextFields(); !fields.empty() && fields[0] != "end"; fields = nextFields()) {
            if (fields[0] == "P" && fields.size() == 1) {
                page = &doc.addPage();
                continue;
            }
            if (!page)
                return fail("manca l'inizio della pagina");
            // W: a whole text, in UTF-8 (Item::whole).
            const bool whole = fields[0] == "W";
            const bool text = fields[0] == "T" || whole;
            // Text lines have seven fields (kind, style, x, y, width, height, text) and line items
            // have five (kind, style, x, y, width).
            if (!(text && fields.size() == 7) && !(fields[0] == "L" && fields.size() == 5))
                return fail("elemento della pagina non valido");
            unsigned style = 0;
            float x = 0, y = 0, width = 0, height = 0;
            // The style must index a style already read, because painting looks items up in the
            // document's style list.
            if (!parseNumber(fields[1], style) || style >= styleCount_ || !parseNumber(fields[2], x) ||
                !parseNumber(fields[3], y) || !parseNumber(fields[4], width) ||
                (text && !parseNumber(fields[5], height)))
                return fail("elemento della pagina non valido");
            const float measures[] = {x, y, width, height};
            // Lines have no height, so only the first three measures are checked. Each one is
            // bounded by its magnitude, so -200000 fails just as 200000 does.
            for (std::size_t m = 0; m < (text ? 4u : 3u); ++m)
                if (std::fabs(measures[m]) > kMaxPageSideMm)
                    return fail("misura fuori dai limiti (oltre 100000 mm): " + std::string(fields[m + 2]));
            if (!text) {
                page->addLine(static_cast<std::uint16_t>(style), x, y, width);
                continue;
            }
            auto value = unescape(fields[6]);
            if (!value)
                return fail("testo non valido");
            if (whole)
                page->addWholeText(static_cast<std::uint16_t>(style), x, y, width, height, *value);
            else
                page->addText(static_cast<std::uint16_t>(style), x, y, width, height, *value);
        }
        // An empty vector means the content ran out before "end", so the file is cut short.
        // Anything after the end line is not read.
        if (fields.empty())
            return fail("manca la riga di fine");
        if (doc.pageCount() != pageCount)
            return fail("il numero delle pagine non corrisponde");
        return doc;
    }

private:
    std::vector<std::string_view> nextFields()
    {
        // An empty vector marks the end of the content. A blank line yields one empty field
        // instead, which the callers refuse.
        if (offset_ >= content_.size())
            return {};
        std::size_t end = content_.find('\n', offset_);
        if (end == std::string::npos)
            end = content_.size();
        std::string_view line(content_.data() + offset_, end - offset_);
        // This steps past the newline. On a last line that has no newline it goes one past the
        // size, which the check above treats as the end.
        offset_ = end + 1;
        ++line_;
        return splitTabs(line);
    }

    FileError fail(std::string message) const { return {std::move(message), line_}; }

    const std::string& content_;
    std::size_t offset_ = 0;
    long line_ = 0;
    std::size_t styleCount_ = 0;
};

// Writes everything that precedes the pages. The page count is passed separately so that a
// streamed save can give the count from its ReportPages.
void appendHeader(std::string& out, const Document& format, std::size_t pageCount)
{
    out += kMagic;
    out += '\t';
    out += std::to_string(kVersion);
    out += "\ntitle\t";
    appendBackslashEscaped(out, format.title);
    out += "\npage\t";
    appendNumber(out, format.pageWidth);
    out += '\t';
    appendNumber(out, format.pageHeight);
    out += '\n';
    for (const ItemStyle& style : format.styles()) {
        out += "style\t";
        appendBackslashEscaped(out, style.font.family);
        out += '\t';
        appendNumber(out, style.font.pointSize);
        out += style.font.bold ? "\t1\t" : "\t0\t";
        if (style.color.windowText) {
            out += "window";
        } else {
            char buffer[16];
            // Six lowercase hexadecimal digits, for example 00ff00, which read() parses back with
            // base 16.
            std::snprintf(buffer, sizeof buffer, "%06x", static_cast<unsigned>(style.color.rgb));
            out += buffer;
        }
        out += '\t';
        out += alignmentCode(style.alignment);
        out += '\t';
        appendNumber(out, style.penWidthMm);
        out += '\n';
    }
    out += "pages\t" + std::to_string(pageCount) + '\n';
}

// Items go out in page order. Line items omit height and text, which matches the five-field check
// in read().
void appendPage(std::string& out, const Page& page)
{
    out += "P\n";
    for (const Item& item : page.items()) {
        out += item.kind == ItemKind::Text ? (item.whole ? "W\t" : "T\t") : "L\t";
        out += std::to_string(item.style);
        for (float v : {item.x, item.y, item.width}) {
            out += '\t';
            appendNumber(out, v);
        }
        if (item.kind == ItemKind::Text) {
            out += '\t';
            appendNumber(out, item.height);
            out += '\t';
            appendBackslashEscaped(out, page.text(item));
        }
        out += '\n';
    }
}

} // namespace

// Builds the whole file in memory; saveReportFile streams it instead.
std::string writeReport(const Document& document)
{
    std::string out;
    appendHeader(out, document, document.pageCount());
    for (std::size_t p = 0; p < document.pageCount(); ++p)
        appendPage(out, document.page(p));
    out += "end\n";
    return out;
}

FileResult<Document> readReport(const std::string& content)
{
    return Reader(content).read();
}

FileResult<void> saveReportFile(ReportPages& pages, const std::string& path,
                                        const SaveProgress& progress)
{
    std::optional<ReplacingFile> file;
    try {
        file.emplace(path);
    } catch (const ReplacingFile::Failure& failure) {
        return FileError{failure.reason, 0, FileFault::Open};
    }
    // Written in chunks: the pages of a long register are never held whole.
    constexpr std::size_t kChunk = 1 << 20;
    std::string out;
    const std::size_t count = pages.pageCount();
    try {
        appendHeader(out, pages.format(), count);
        for (std::size_t p = 0; p < count; ++p) {
            appendPage(out, pages.page(p));
            // The buffer is flushed once it passes 1 MiB, so memory holds about one chunk plus one
            // page.
            if (out.size() >= kChunk) {
                file->write(out);
                out.clear();
            }
            // progress receives the pages done and the total, such as 3 and 10 after the third of
            // ten pages. Returning false ends the save as cancelled before commit.
            if (progress && !progress(p + 1, count))
                return FileError{"salvataggio annullato", 0, FileFault::Cancelled};
        }
        out += "end\n";
        file->write(out);
        // commit is called only after the end line has been written.
        file->commit();
    } catch (const ReplacingFile::Failure& failure) {
        // Write and commit failures turn their error number into the system's message.
        return FileError{std::system_category().message(failure.errorNumber)};
    }
    return {};
}

FileResult<void> saveReportFile(const Document& document, const std::string& path)
{
    // DocumentPages presents an in-memory Document as pages, so both saves share one writer.
    DocumentPages pages(document);
    return saveReportFile(pages, path);
}

FileResult<Document> loadReportFile(const std::string& path)
{
    // The file is opened with kMaxReportFileBytes as its limit.
    FileResult<ReadableFile> opened = openToRead(path, kMaxReportFileBytes);
    if (!opened.ok()) return std::move(opened.error());
    // Any other file is refused on its first bytes, however large it is,
    // before its whole is read into memory.
    const std::string start = std::string(kMagic) + '\t';
    std::string head(start.size(), '\0');
    if (opened.value().readAt(head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()) || head != start)
        return FileError{kNotAReport, 1};
    FileResult<std::string> content = readWholeFile(opened.value());
    if (!content.ok()) return std::move(content.error());
    // The content read is parsed in full by the same reader that readReport uses.
    return readReport(content.value());
}

} // namespace platform::report
