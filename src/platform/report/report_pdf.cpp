/*
 * Writes report pages as a PDF 1.4 file, streaming them through PdfOut into a ReplacingFile that
 * is committed only at the end. For each page, pageContent turns its items into drawing operators,
 * with lines stroked and texts placed through a stretch matrix. deflated() compresses them, and
 * two objects follow: the page and its content. The six fonts, the page tree, the catalog and the
 * info come after all pages, because the tree needs the full list of kids. PdfOut records each
 * object's byte offset as it writes, and finish() builds the cross-reference table from those
 * offsets.
 */
#include "platform/report/report_pdf.h"

#include <zlib.h>

#include <cctype>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/files/replacing_file.h"

namespace platform::report {
namespace {

// Millimetres to points: 72 points per inch and 25.4 mm per inch, so 10 mm is about 28.35 pt.
constexpr double kPtPerMm = 72.0 / 25.4;

// The standard face for a family: 0 Courier, 1 Helvetica, 2 Times; bold is
// the next face of each pair.
int faceOf(const FontFace& font)
{
    std::string family;
    for (char c : font.family)
        family += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The search runs on a lowercased copy. Courier or any family containing "mono" gives 0, a
    // family containing "times" or starting with "serif" gives 4, and anything else gives 2; so
    // "Arial" gives 2, and bold Arial gives 3.
    const int base = family.find("courier") != std::string::npos || family.find("mono") != std::string::npos ? 0
                     : family.find("times") != std::string::npos || family.find("serif") == 0      ? 4
                                                                                                       : 2;
    return base + (font.bold ? 1 : 0);
}

// Indexed by faceOf's result; the same index names the /F resource and the font object kFirstFace
// + index.
const char* const kFaceNames[] = {"Courier", "Courier-Bold", "Helvetica", "Helvetica-Bold", "Times-Roman", "Times-Bold"};

// Hundredths of a point place a mark well within a printer's dot; a scale
// needs more digits, as it multiplies a whole line.
void appendNumber(std::string& out, double value, int decimals = 2)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // "12.50" -> "12.5", "3.00" -> "3"
    while (text.size() > 1 && text.back() == '0')
        text.remove_suffix(1);
    // Once the trailing zeros are gone, a bare point is dropped too. A value like -0.001 rounds to
    // "-0.00", trims to "-0", and is then written as 0.
    if (text.back() == '.')
        text.remove_suffix(1);
    if (text == "-0")
        text = "0";
    out += text;
}

// Writes the three 0..1 components and then the operator: "rg" sets the fill colour used by texts,
// "RG" the stroke colour used by lines. For 0xFF8000 it writes "1 0.5 0", since 128/255 rounds to
// 0.50.
void appendColor(std::string& out, const ColorSpec& color, const char* op)
{
    // Window text is black on paper.
    const std::uint32_t rgb = color.windowText ? 0 : color.rgb;
    for (int shift : {16, 8, 0}) {
        appendNumber(out, ((rgb >> shift) & 0xFF) / 255.0);
        out += ' ';
    }
    out += op;
    out += '\n';
}

// Writes a PDF literal string. Parentheses and backslash are escaped, and control or non-ASCII
// bytes become three-digit octal escapes, so a Windows-1252 "é" (0xE9) becomes \351.
void appendPdfString(std::string& out, std::string_view text)
{
    out += '(';
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            out += octal;
        } else {
            out += c;
        }
    }
    out += ')';
}

// The content stream of one page.
std::string pageContent(const Document& format, const Page& page, const TextMeasurer& measurer)
{
    // PDF puts the origin at the bottom left, while items measure y down from the top, so every y
    // is flipped against the page height in points.
    const double height = format.pageHeight * kPtPerMm;
    std::string out;
    out.reserve(page.items().size() * 64);
    // The style index whose font and fill colour were last set in the open text block; -1 forces
    // them to be written.
    int fontShown = -1;
    bool inText = false;
    // Lines are drawn outside a BT/ET text block, so any open block is closed first, and the next
    // text opens a new one.
    auto endText = [&] {
        if (inText)
            out += "ET\n";
        inText = false;
    };
    for (const Item& item : page.items()) {
        const ItemStyle& style = format.styles()[item.style];
        if (item.kind == ItemKind::Line) {
            endText();
            // q/Q keep the stroke colour and pen width local to this line; 0 J gives butt ends, so
            // the line covers exactly x to x + width.
            out += "q ";
            appendColor(out, style.color, "RG");
            appendNumber(out, style.penWidthMm * kPtPerMm);
            out += " w 0 J ";
            appendNumber(out, item.x * kPtPerMm);
            out += ' ';
            appendNumber(out, height - item.y * kPtPerMm);
            out += " m ";
            appendNumber(out, (item.x + item.width) * kPtPerMm);
            out += ' ';
            appendNumber(out, height - item.y * kPtPerMm);
            out += " l S Q\n";
            continue;
        }
        // The standard faces hold Windows-1252 alone: a whole text's other characters print as "?".
        const std::string held = page.cp1252Text(item);
        const std::string_view text = held;
        const double size = style.font.pointSize;
        // The width the layout measured (condensed to the box when wider), in
        // points; the face's own width for Courier (every character 0.6 of
        // the size) gives the stretch.
        const double wanted = printedLineWidthPx(measurer.width(style.font, text), item.width) * 72.0 / kReferenceDpi;
        const int face = faceOf(style.font);
        // Only Courier (faces 0 and 1) gets a computed natural width, 0.6 of the size per byte;
        // other faces use the measured width itself, so their scale is 1. For example, 10 bytes at
        // 10 pt give 60 pt, and a measured 54 pt then gives a scale of 0.9.
        const double natural = face <= 1 ? 0.6 * size * static_cast<double>(text.size()) : wanted;
        const double left = item.x * kPtPerMm, right = (item.x + item.width) * kPtPerMm;
        const double x = style.alignment == Alignment::Right    ? right - wanted
                         : style.alignment == Alignment::Center ? (left + right - wanted) / 2
                                                                : left;
        // Baseline: the face's ascent (about 0.8 of the character height)
        // below the item's top.
        const double baseline = height - item.y * kPtPerMm - 0.8 * style.font.pixelSize() * 72.0 / kReferenceDpi;
        if (!inText) {
            out += "BT\n";
            inText = true;
            // A new text block restates font and colour after a line has closed the previous
            // block.
            fontShown = -1;
        }
        // Compared by style index, so two styles sharing a face each emit Tf and rg again when
        // they alternate.
        if (fontShown != item.style) {
            out += "/F";
            out += std::to_string(face);
            out += ' ';
            appendNumber(out, size);
            out += " Tf ";
            appendColor(out, style.color, "rg");
            fontShown = item.style;
        }
        // The matrix "a 0 0 1 x y" scales horizontally by a and starts the baseline at x, y. An
        // empty text has natural 0 and gets scale 1.
        appendNumber(out, natural > 0 ? wanted / natural : 1.0, 5);
        out += " 0 0 1 ";
        appendNumber(out, x);
        out += ' ';
        appendNumber(out, baseline);
        out += " Tm ";
        appendPdfString(out, text);
        out += " Tj\n";
    }
    endText();
    return out;
}

std::string deflated(const std::string& data)
{
    // compressBound gives the largest possible deflate output, so compress2 cannot run out of
    // room. On failure the result is an empty string.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), 6) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// Objects are numbered: 1 catalog, 2 page tree, 3 info, 4..9 the six
// faces, then each page and its content.
class PdfOut {
public:
    explicit PdfOut(ReplacingFile& file) : file_(file) {}

    // The offset is the bytes already flushed plus the bytes still buffered, which is where this
    // "N 0 obj" header will sit. The vector grows to the highest number seen, and any gap keeps
    // offset 0.
    void object(int number, std::string_view body)
    {
        if (offsets_.size() <= static_cast<std::size_t>(number))
            offsets_.resize(static_cast<std::size_t>(number) + 1, 0);
        offsets_[static_cast<std::size_t>(number)] = written_ + buffer_.size();
        buffer_ += std::to_string(number);
        buffer_ += " 0 obj\n";
        buffer_ += body;
        buffer_ += "\nendobj\n";
        flushIfLarge();
    }

    void raw(std::string_view text)
    {
        buffer_ += text;
        flushIfLarge();
    }

    // Entry 0 is the free-list head, then each object gets one 20-byte line with its 10-digit
    // offset. The trailer names the catalog, the info and the table's own start.
    void finish(int root, int info)
    {
        const std::size_t xref = written_ + buffer_.size();
        buffer_ += "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
        for (std::size_t i = 1; i < offsets_.size(); ++i) {
            char line[24];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets_[i]);
            buffer_ += line;
        }
        buffer_ += "trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root " + std::to_string(root) +
                   " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) +
                   "\n%%EOF\n";
        flush();
    }

private:
    void flushIfLarge()
    {
        // Output reaches the file once the buffer holds 1 MiB, so the whole document is never held
        // in memory.
        if (buffer_.size() >= (1u << 20))
            flush();
    }
    void flush()
    {
        file_.write(buffer_);
        written_ += buffer_.size();
        buffer_.clear();
    }

    ReplacingFile& file_;
    std::string buffer_;
    std::size_t written_ = 0;
    std::vector<std::size_t> offsets_;
};

} // namespace

FileResult<void> writePdf(ReportPages& pages, const TextMeasurer& measurer, const std::string& path,
                          const PdfProgress& progress)
{
    std::optional<ReplacingFile> file;
    try {
        file.emplace(path);
    } catch (const ReplacingFile::Failure& failure) {
        return FileError{failure.reason, 0, FileFault::Open};
    }
    const Document& format = pages.format();
    const std::size_t count = pages.pageCount();
    constexpr int kFirstFace = 4, kFirstPage = 10;
    try {
        PdfOut pdf(*file);
        // The second line is a comment of bytes above 127, which marks the file as binary for
        // transfer tools.
        pdf.raw("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        std::string kids;
        for (std::size_t p = 0; p < count; ++p) {
            // Page p takes objects 10 + 2p (page) and 11 + 2p (content), so page 3 uses 16 and 17.
            const int pageObject = kFirstPage + static_cast<int>(2 * p);
            kids += std::to_string(pageObject) + " 0 R ";
            const std::string content = deflated(pageContent(format, pages.page(p), measurer));
            std::string page = "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(pageObject + 1) +
                               " 0 R >>";
            pdf.object(pageObject, page);
            std::string stream = "<< /Length " + std::to_string(content.size()) + " /Filter /FlateDecode >>\nstream\n";
            stream += content;
            stream += "\nendstream";
            pdf.object(pageObject + 1, stream);
            // Stopping returns before commit(), so the file at `path` is not replaced.
            if (progress && !progress(p + 1, count))
                return FileError{"salvataggio annullato", 0, FileFault::Cancelled};
        }
        // These objects follow the pages because the tree needs every kid; the xref table makes
        // the pages' earlier references to object 2 valid.
        std::string fonts;
        for (int f = 0; f < 6; ++f) {
            pdf.object(kFirstFace + f, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + kFaceNames[f] +
                                           " /Encoding /WinAnsiEncoding >>");
            fonts += "/F" + std::to_string(f) + ' ' + std::to_string(kFirstFace + f) + " 0 R ";
        }
        // Whole points, as paper sizes are known by (A4: 595 x 842).
        std::string box;
        for (double v : {0.0, 0.0, std::round(format.pageWidth * kPtPerMm), std::round(format.pageHeight * kPtPerMm)}) {
            appendNumber(box, v);
            box += ' ';
        }
        pdf.object(2, "<< /Type /Pages /Count " + std::to_string(count) + " /Kids [ " + kids + "] /MediaBox [ " + box +
                          "] /Resources << /Font << " + fonts + ">> >> >>");
        pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        std::string info = "<< /Title ";
        appendPdfString(info, format.title);
        info += " /Creator (Scadenzario) /Producer (Scadenzario) >>";
        pdf.object(3, info);
        // finish() flushes what is left in the buffer, and only then does commit() put the file
        // under `path`.
        pdf.finish(1, 3);
        file->commit();
    } catch (const ReplacingFile::Failure& failure) {
        return FileError{failure.reason};
    }
    return {};
}

} // namespace platform::report
