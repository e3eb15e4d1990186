#include "data/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/files/file_kind.h"
#include "platform/files/file_reader.h"
#include "platform/memory/large_block.h"
#include "platform/regional/regional_settings.h"
#include "platform/text/cp1252.h"
#include "platform/files/replacing_file.h"

using platform::Error;
using platform::FileError;
using platform::FileFault;
using platform::FileResult;
using platform::MemTable;

namespace {

// --- Reading ---------------------------------------------------------------

// Hands out the lines of a file read in pieces: a line ends at CR LF, CR or
// LF; a break at the very end starts no further line; a NUL ends everything,
// and so does a failed read.
class LineReader {
public:
    explicit LineReader(platform::ReadableFile& file) : file_(&file), buf_(kChunk) {}
    // The lines of bytes held in memory (copied): nothing left to read.
    explicit LineReader(std::string_view bytes)
        : buf_(bytes.begin(), bytes.end()), end_(bytes.size()), total_(bytes.size()), eof_(true)
    {
    }

    bool next(std::string_view& line)
    {
        for (;;) {
            if (done_) return false;
            char* const data = buf_.data();
            std::size_t i = scan_;
            // Eight bytes at a time up to the first CR, LF or NUL.
            for (; i + 8 <= end_; i += 8) {
                std::uint64_t word;
                std::memcpy(&word, data + i, 8);
                if (hasZeroByte(word) || hasZeroByte(word ^ kEveryByte * '\n') || hasZeroByte(word ^ kEveryByte * '\r'))
                    break;
            }
            while (i < end_) {
                const char c = data[i];
                if (c <= '\r' && (c == '\n' || c == '\r' || c == '\0')) break;
                ++i;
            }
            if (i < end_) {
                const char c = data[i];
                if (c == '\0') {
                    // Never in a file the program wrote: the line it is on
                    // is not read, and neither is anything after it.
                    done_ = true;
                    nulAt_ = total_ - (end_ - i);
                    return false;
                }
                if (c == '\r' && i + 1 == end_ && !eof_) {
                    scan_ = i;  // is an LF next? read on to see
                    fill();
                    continue;
                }
                line = std::string_view(data + begin_, i - begin_);
                std::size_t after = i + 1;
                if (c == '\r' && after < end_ && data[after] == '\n') ++after;
                begin_ = scan_ = after;
                return true;
            }
            if (eof_) {
                done_ = true;
                if (begin_ == end_) return false;
                line = std::string_view(data + begin_, end_ - begin_);
                return true;
            }
            scan_ = end_;
            fill();
        }
    }

    // Bytes of the file handed out as lines so far.
    std::size_t consumed() const { return total_ - (end_ - begin_); }
    // Where a NUL byte stopped the reading, counted from 0; npos: none did.
    std::size_t nulAt() const { return nulAt_; }
    // Whether a read failed: the lines handed out are all that was read.
    bool failed() const { return failed_; }
    // Whether it failed because the file grew past the largest register.
    bool tooLarge() const { return file_ != nullptr && file_->tooLarge(); }

private:
    static constexpr std::size_t kChunk = std::size_t(1) << 22;
    static constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;

    static bool hasZeroByte(std::uint64_t w) { return ((w - kEveryByte) & ~w & (kEveryByte * 0x80)) != 0; }

    void fill()
    {
        // Keep the unfinished line, at the front of the buffer.
        if (begin_ > 0) {
            std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
            scan_ -= begin_;
            end_ -= begin_;
            begin_ = 0;
        }
        if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
        const ssize_t n = file_->read(buf_.data() + end_, buf_.size() - end_);
        if (n < 0) {
            failed_ = done_ = true;
            return;
        }
        if (n == 0) eof_ = true;
        end_ += static_cast<std::size_t>(n);
        total_ += static_cast<std::size_t>(n);
    }

    platform::ReadableFile* file_ = nullptr;
    platform::LargeVector<char> buf_;
    std::size_t begin_ = 0, scan_ = 0, end_ = 0, total_ = 0;
    std::size_t nulAt_ = std::string_view::npos;
    bool eof_ = false;
    bool done_ = false;
    bool failed_ = false;
};

// Notifications stay suspended for as long as the table is read or written.
class ControlsDisabled {
public:
    explicit ControlsDisabled(MemTable& t) : t_(t) { t_.disableControls(); }
    ~ControlsDisabled() { t_.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;
private:
    MemTable& t_;
};

// Cells of a line: text up to each TAB; stops when nothing is left, so a
// TAB at the very end gives no empty last cell and an empty line no cells,
// or when `f` returns false.
template <typename F>
void forEachCell(std::string_view line, F&& f)
{
    int k = 0;
    while (!line.empty()) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            f(k, line);
            return;
        }
        if (!f(k++, line.substr(0, tab))) return;
        line.remove_prefix(tab + 1);
    }
}

// Blanks around a header name are not part of it (an editor's leftovers).
std::string_view trimBlanks(std::string_view name)
{
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

enum class Encoding { SingleByte, Utf8 };

// How the file's text is written, from its first bytes (up to 3); none: in
// a form the program cannot read as text it wrote (UTF-16).
std::optional<Encoding> encodingOf(std::string_view bytes)
{
    unsigned char head[3] = {};
    const std::size_t n = bytes.copy(reinterpret_cast<char*>(head), sizeof head);
    if (n >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))
        return std::nullopt;
    if (n == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) return Encoding::Utf8;
    return Encoding::SingleByte;
}

const FileError kStreamReadError{"Stream read error"};

// How the user knows the data file, and what follows a refusal.
std::string refusal(const std::string& path, const std::string& why)
{
    return "Il file dei dati \"" + path + "\" " + why + ": il programma non lo legge e non lo sovrascrive";
}

platform::FileResult<void> readRows(MemTable& table, LineReader& reader, std::string_view head, off_t size);

} // namespace

platform::FileResult<platform::ReadableFile> OpenDataFile(const std::string& path)
{
    platform::FileResult<platform::ReadableFile> opened = platform::openToRead(path, kMaxDataFileBytes);
    if (!opened.ok()) {
        FileError& error = opened.error();
        if (error.fault == FileFault::Open)
            error.message = "Cannot open file \"" + path + "\". " + error.message;
        else
            error.message = refusal(path, error.message);
    }
    return opened;
}

platform::FileResult<void> LoadDataFile(MemTable& table, const std::string& path)
{
    platform::FileResult<platform::ReadableFile> opened = OpenDataFile(path);
    if (!opened.ok()) return std::move(opened.error());
    return LoadDataFile(table, opened.value(), path);
}

platform::FileResult<void> LoadDataFile(MemTable& table, platform::ReadableFile& file, const std::string& path)
{
    char head[3] = {};
    const ssize_t n = file.readAt(head, sizeof head, 0);
    LineReader reader(file);
    platform::FileResult<void> read =
        readRows(table, reader, std::string_view(head, n > 0 ? static_cast<std::size_t>(n) : 0),
                 static_cast<off_t>(file.size()));
    // It grew past the largest register while it was read.
    if (!read.ok() && reader.tooLarge())
        read.error().message = refusal(path, "supera i " + platform::byteSizeText(kMaxDataFileBytes)
                                                 + ", il massimo per un file di questo tipo");
    return read;
}

platform::FileResult<void> LoadDataFileBytes(MemTable& table, std::string_view bytes)
{
    LineReader reader(bytes);
    return readRows(table, reader, bytes, static_cast<off_t>(bytes.size()));
}

namespace {

// The header line and the rows after it, into `table`; `head`: the first
// bytes of the file, `size`: its size in bytes.
platform::FileResult<void> readRows(MemTable& table, LineReader& reader, std::string_view head, off_t size)
{
    std::string_view line;
    // A NUL byte is never in a file the program wrote.
    auto nulError = [&](long lineNumber) -> std::optional<FileError> {
        if (reader.nulAt() == std::string_view::npos) return std::nullopt;
        return FileError{"Il file contiene un byte NUL (codice 0) alla riga " + std::to_string(lineNumber)
                             + ", byte " + std::to_string(reader.nulAt() + 1)
                             + " del file: non è testo scritto dal programma",
                         lineNumber};
    };
    const bool empty = !reader.next(line) && reader.nulAt() == std::string_view::npos;
    if (reader.failed()) return kStreamReadError;
    if (empty) return {};

    ControlsDisabled quiet(table);
    table.close();
    table.open();
    const std::optional<Encoding> readAs = encodingOf(head);
    if (!readAs)
        return FileError{"Il file è scritto in UTF-16, una codifica che il programma non legge: "
                         "va salvato come testo Windows-1252 o UTF-8",
                         1};
    const Encoding encoding = *readAs;
    if (auto nul = nulError(1)) return std::move(*nul);
    std::string converted;
    // A text cell as the table holds it: Windows-1252.
    auto cellText = [&](std::string_view cell) -> std::string_view {
        if (encoding == Encoding::SingleByte) return cell;
        converted = platform::utf8ToCp1252(cell);
        return converted;
    };
    if (encoding == Encoding::Utf8) line.remove_prefix(std::min<std::size_t>(3, line.size()));

    std::vector<int> columns;  // header column -> field, -1: ignored
    bool anyField = false;
    forEachCell(line, [&](int, std::string_view name) {
        const int f = table.findFieldIndex(trimBlanks(cellText(name)));
        anyField = anyField || f >= 0;
        columns.push_back(f);
        return true;
    });
    const int columnCount = static_cast<int>(columns.size());
    // Rows would be made up rather than read: no header (its line was
    // lost, so the first row stands in its place), or no due dates.
    if (!anyField && !line.empty())
        return FileError{"La prima riga del file non nomina alcun campo del registro (inizia con \""
                             + platform::cp1252HeadToUtf8(cellText(line)) + "\"): manca la riga d'intestazione",
                         1};
    const int dueDate = table.findFieldIndex("d_scadenza");
    const bool hasDueDates = std::find(columns.begin(), columns.end(), dueDate) != columns.end();

    table.beginBulkLoad();
    long lineNumber = 1;
    const std::size_t headerBytes = reader.consumed();
    std::optional<FileError> stopped;
    try {
        while (reader.next(line)) {
            ++lineNumber;
            if (!hasDueDates) {
                stopped = FileError{"L'intestazione del file non ha la colonna \"d_scadenza\": "
                                    "le date di scadenza delle righe non si possono leggere",
                                    lineNumber};
                break;
            }
            if (lineNumber == 1001 && size > 0) {
                // Size the table from the lines so far, to fill it without moving it.
                const double perLine = static_cast<double>(reader.consumed() - headerBytes) / 999.0;
                const auto expected = static_cast<std::size_t>(static_cast<double>(size) / perLine);
                table.reserve(expected + expected / 10 + 1000, expected);
            }
            table.append();
            forEachCell(line, [&](int k, std::string_view cell) {
                if (k >= columnCount) {
                    stopped = FileError{"List index out of bounds (" + std::to_string(k) + ")", lineNumber};
                    return false;
                }
                const int f = columns[static_cast<std::size_t>(k)];
                if (f >= 0 && !cell.empty()) table.field(f).setAsString(cellText(cell));
                return true;
            });
            if (stopped) {
                table.cancel();
                break;
            }
            table.post();
        }
        if (!stopped && reader.failed()) stopped = kStreamReadError;
        if (!stopped) stopped = nulError(lineNumber + 1);
    } catch (const Error& e) {
        // A cell the field does not take: the row it is on is not read.
        table.cancel();
        stopped = FileError{e.what(), lineNumber};
    } catch (...) {
        table.cancel();
        table.endBulkLoad();
        throw;
    }
    table.endBulkLoad();
    if (stopped) return std::move(*stopped);
    return {};
}

// --- Writing ---------------------------------------------------------------

// Hands the file's text of `table` (open) to `write` a piece at a time,
// each piece `flushAt` bytes or a little more, the last one less.
template <typename Write>
void writeText(MemTable& table, std::size_t flushAt, Write&& write)
{
    ControlsDisabled quiet(table);
    const platform::Bookmark mark = table.bookmark();
    table.first();
    struct BackToMark {
        MemTable& t;
        const platform::Bookmark& m;
        ~BackToMark()
        {
            try { t.gotoBookmark(m); } catch (...) {}
        }
    } back{table, mark};

    const platform::RegionalSettings rs = platform::currentRegional();
    const int fields = table.fieldCount();
    std::string chunk;
    chunk.reserve(flushAt + 4096);
    for (int f = 0; f < fields; ++f) {
        if (f > 0) chunk.push_back('\t');
        chunk.append(table.fieldDef(f).name);
    }
    chunk.append("\r\n");
    const std::size_t rows = table.recordCount();
    std::vector<int> textFields;
    std::vector<bool> amountField(static_cast<std::size_t>(fields));
    for (int f = 0; f < fields; ++f) {
        if (table.fieldDef(f).type == platform::FieldType::Text) textFields.push_back(f);
        amountField[static_cast<std::size_t>(f)] = table.fieldDef(f).type == platform::FieldType::Amount;
    }
    constexpr std::size_t kAhead = 16;
    for (std::size_t pos = 0; pos < rows; ++pos) {
        // Texts of rows read in another order lie scattered: ask for them early.
        if (pos + kAhead < rows) {
            const platform::RowId ahead = table.rowAt(pos + kAhead);
            for (int f : textFields) __builtin_prefetch(table.textValue(ahead, f).data());
        }
        const platform::RowId row = table.rowAt(pos);
        for (int f = 0; f < fields; ++f) {
            if (f > 0) chunk.push_back('\t');
            // An amount that is no number ("INF", "NAN") would not read back:
            // it is written as no value.
            if (amountField[static_cast<std::size_t>(f)] && !std::isfinite(table.amountValue(row, f))) continue;
            table.appendDisplayText(chunk, row, f, rs);
        }
        chunk.append("\r\n");
        if (chunk.size() >= flushAt) {
            write(std::string_view(chunk));
            chunk.clear();
        }
    }
    write(std::string_view(chunk));
}

} // namespace

FileResult<void> SaveDataFile(MemTable& table, const std::string& path)
{
    DataFileReplacement replacement;
    return SaveDataFile(table, path, replacement);
}

FileResult<void> SaveDataFile(MemTable& table, const std::string& path, DataFileReplacement& replacement)
{
    replacement.unchanged = false;
    if (!table.isOpen()) return {};
    bool created = false;
    try {
        // Written beside the old file and renamed over it once whole and on
        // disk: a failure leaves the old file as it was.
        platform::ReplacingFile out(path, "Stream write error", replacement.expected);
        created = true;
        writeText(table, std::size_t(1) << 20, [&](std::string_view piece) { out.write(piece); });
        if (replacement.skipUnchanged && out.sameAsReplaced()) {
            // The file holds every byte already: left as it is, times and all.
            replacement.unchanged = true;
            return {};
        }
        if (replacement.beforeReplacing) replacement.beforeReplacing(out.replacedFile());
        out.commit();
        replacement.written = out.written();
    } catch (const Error& e) {
        return FileError{e.what(), 0, created ? FileFault::Stopped : FileFault::Open};
    }
    return {};
}

std::string DataFileBytes(MemTable& table)
{
    std::string bytes;
    if (table.isOpen()) writeText(table, std::size_t(1) << 16, [&](std::string_view piece) { bytes.append(piece); });
    return bytes;
}
