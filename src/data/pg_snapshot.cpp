/*
 * Saves the whole table to a file, together with each row's server id and version, the register
 * mark and the whole texts, and loads it back. WriteSnapshot builds everything in memory in this
 * order: magic, schema, position, identity, row count, then each row (id, version, 16-bit null
 * mask, and for each non-null field a day, a double or a length-prefixed text), then the whole
 * texts keyed by row position, then the CRC-32 of all of it. It writes the result through
 * ReplacingFile. ReadSnapshot checks size, magic and CRC before parsing anything. It loads the
 * rows in bulk with the insert hook switched off, then maps ids, versions and whole texts from
 * read order to the table's own RowIds; any mismatch leaves the outputs empty.
 */
#include "data/pg_snapshot.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "data/recovery_copy.h"
#include "data/scad_fields.h"
#include "platform/files/file_reader.h"
#include "platform/files/replacing_file.h"

namespace pg {

namespace {

using platform::MemTable;
using platform::RowId;

// A file of this machine alone: numbers as the processor holds them; the
// last four bytes are the CRC-32 of all before them.
constexpr char kMagic[] = "SCADISTANTANEA\n1\n";
// Leaves out the terminating NUL of the literal.
constexpr std::size_t kMagicSize = sizeof kMagic - 1;
// Far above a million rows (some 130 MB), below what would strain the memory.
constexpr std::uint64_t kMaxSize = std::uint64_t{4} << 30;

bool isDate(int f) { return f == scad::kDScadenza || f == scad::kDataDocumento; }
// Amounts are taken to be the contiguous run of field numbers from kTDocumento through kSaldo.
bool isAmount(int f) { return f >= scad::kTDocumento && f <= scad::kSaldo; }

// Copies the value's raw bytes in this machine's size and byte order, with no conversion.
template <typename T>
void put(std::string& out, T v)
{
    char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    out.append(bytes, sizeof v);
}

// A 32-bit length, then the bytes, with no terminator.
void putText(std::string& out, std::string_view text)
{
    put(out, static_cast<std::uint32_t>(text.size()));
    out += text;
}

// zlib's crc32 takes a uInt length, so the data goes in chunks of at most UINT_MAX bytes; the
// start value comes from crc32(0, nullptr, 0).
std::uint32_t crcOf(const char* data, std::size_t size)
{
    uLong crc = crc32(0, nullptr, 0);
    while (size > 0) {
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), chunk);
        data += chunk;
        size -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

// Reads what was written, every step bounded by the bytes there are.
class Reader {
public:
    Reader(const char* p, std::size_t size) : p_(p), end_(p + size) {}
    template <typename T>
    bool get(T& v)
    {
        // Checks the bytes left before copying, so a short file gives false and never a read past
        // end_.
        if (static_cast<std::size_t>(end_ - p_) < sizeof v) return false;
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return true;
    }
    bool getText(std::string_view& text)
    {
        std::uint32_t size = 0;
        if (!get(size) || static_cast<std::size_t>(end_ - p_) < size) return false;
        // The view points into the caller's buffer, so it lives only as long as that buffer.
        text = std::string_view(p_, size);
        p_ += size;
        return true;
    }
    bool atEnd() const { return p_ == end_; }

private:
    const char* p_;
    const char* end_;
};

// Reads each row in exactly the order WriteSnapshot put it out. On failure, ids and versions may
// already hold the entries of the half-read row, and the table may still be in Insert state.
bool readRows(Reader& in, MemTable& table, std::uint64_t count, std::vector<std::int64_t>& ids,
              std::vector<std::int64_t>& versions)
{
    for (std::uint64_t i = 0; i < count; ++i) {
        std::int64_t id = 0, version = 0;
        std::uint16_t nulls = 0;
        if (!in.get(id) || !in.get(version) || !in.get(nulls)) return false;
        ids.push_back(id);
        versions.push_back(version);
        table.append();
        for (int f = 0; f < scad::kFieldCount; ++f) {
            // The mask has 16 bits, so only fields 0 to 15 can be marked null.
            if (nulls & (1u << f)) {
                table.setPendingNull(f);
            } else if (isDate(f)) {
                std::int32_t day = 0;
                if (!in.get(day)) return false;
                table.setPendingDate(f, day);
            } else if (isAmount(f)) {
                double amount = 0;
                if (!in.get(amount)) return false;
                table.setPendingAmount(f, amount);
            } else {
                std::string_view text;
                if (!in.getText(text)) return false;
                table.setPendingText(f, text);
            }
        }
        table.post();
    }
    return true;
}

} // namespace

std::string SnapshotPath(const std::string& programDir)
{
    const std::string folder = RecoveryFolder();
    return folder.empty() ? std::string() : folder + "Scaddata-istantanea-" + ProgramDirTag(programDir) + ".bin";
}

// Rows go out in table order (rowAt), while ids and versions are indexed by RowId. An early false
// return writes nothing.
bool WriteSnapshot(const std::string& path, const MemTable& table, const std::vector<std::int64_t>& ids,
                   const std::vector<std::int64_t>& versions, const std::vector<OriginalText>& originals,
                   const RegisterMark& mark)
{
    if (path.empty()) return false;
    const std::size_t n = table.recordCount();
    std::string out;
    // Only a size hint of about 120 bytes per row; out grows past it if needed.
    out.reserve(64 + n * 120);
    out.append(kMagic, kMagicSize);
    put(out, static_cast<std::int32_t>(mark.schema));
    put(out, mark.position);
    putText(out, mark.identity);
    put(out, static_cast<std::uint64_t>(n));
    for (std::size_t p = 0; p < n; ++p) {
        const RowId row = table.rowAt(p);
        // A row the server does not hold yet: the snapshot would not match it.
        if (row >= ids.size() || ids[row] == 0) return false;
        put(out, ids[row]);
        put(out, versions[row]);
        std::uint16_t nulls = 0;
        for (int f = 0; f < scad::kFieldCount; ++f)
            if (table.isNull(row, f)) nulls = static_cast<std::uint16_t>(nulls | (1u << f));
        put(out, nulls);
        for (int f = 0; f < scad::kFieldCount; ++f) {
            if (nulls & (1u << f)) continue;
            if (isDate(f))
                put(out, static_cast<std::int32_t>(table.dateValue(row, f)));
            else if (isAmount(f))
                put(out, table.amountValue(row, f));
            else
                putText(out, table.textValue(row, f));
        }
    }
    // Each whole text by the place of its row in the snapshot.
    put(out, static_cast<std::uint64_t>(originals.size()));
    for (const OriginalText& o : originals) {
        // positionOf turns the RowId into the row's place in table order, which is its read index
        // when the file is loaded.
        put(out, static_cast<std::uint64_t>(table.positionOf(o.row)));
        put(out, static_cast<std::int32_t>(o.field));
        putText(out, o.text);
    }
    // The CRC covers the magic as well, and is stored in this machine's byte order.
    put(out, crcOf(out.data(), out.size()));
    try {
        platform::ReplacingFile file(path);
        file.write(out);
        file.commit();
        // Readable by the user alone, also when an older one was not.
        if (::chmod(path.c_str(), 0600) != 0) {
            ::unlink(path.c_str());
            return false;
        }
    } catch (const platform::Error&) {
        // Only platform::Error is caught here; any other exception goes on to the caller.
        return false;
    }
    return true;
}

std::optional<RegisterMark> ReadSnapshot(const std::string& path, MemTable& table, std::vector<std::int64_t>& ids,
                                         std::vector<std::int64_t>& versions, std::vector<OriginalText>& originals)
{
    // The outputs are cleared first, so every failure leaves them empty.
    ids.clear();
    versions.clear();
    originals.clear();
    if (path.empty()) return std::nullopt;
    const platform::FileResult<std::string> whole = platform::readWholeFile(path, kMaxSize);
    if (!whole.ok()) return std::nullopt;
    const std::string& data = whole.value();
    // A file must hold at least the magic and the four CRC bytes.
    if (data.size() < kMagicSize + 4 || data.compare(0, kMagicSize, kMagic, kMagicSize) != 0) return std::nullopt;
    std::uint32_t crc = 0;
    std::memcpy(&crc, data.data() + data.size() - 4, 4);
    if (crc != crcOf(data.data(), data.size() - 4)) return std::nullopt;

    // The Reader sees only the bytes between the magic and the CRC.
    Reader in(data.data() + kMagicSize, data.size() - kMagicSize - 4);
    RegisterMark mark;
    std::int32_t schema = 0;
    std::string_view identity;
    std::uint64_t count = 0;
    if (!in.get(schema) || !in.get(mark.position) || !in.getText(identity) || !in.get(count)) return std::nullopt;
    mark.schema = schema;
    mark.identity = std::string(identity);
    // A row takes at least 18 bytes: a count beyond the file is damage.
    if (count > data.size() / 18) return std::nullopt;

    ids.reserve(count);
    versions.reserve(count);
    table.reserve(count + 1000);
    // The insert defaults are for entries made here, not for rows read.
    auto afterInsert = std::move(table.afterInsert);
    table.afterInsert = nullptr;
    table.beginBulkLoad();
    bool ok = readRows(in, table, count, ids, versions);
    // A row that failed halfway leaves an insert that was never posted; it is cancelled before the
    // bulk load ends.
    if (table.state() == platform::TableState::Insert) table.cancel();
    table.endBulkLoad();
    // The insert hook comes back whether or not the read succeeded.
    table.afterInsert = std::move(afterInsert);

    std::vector<OriginalText> byRead;
    std::uint64_t texts = 0;
    ok = ok && in.get(texts) && texts <= data.size();
    for (std::uint64_t i = 0; ok && i < texts; ++i) {
        std::uint64_t read = 0;
        std::int32_t field = 0;
        std::string_view text;
        // Each entry must name a read index below count and a field in range, or the whole load
        // fails.
        ok = in.get(read) && in.get(field) && in.getText(text) && read < count && field >= 0
             && field < scad::kFieldCount;
        if (ok) byRead.push_back({static_cast<RowId>(read), field, std::string(text)});
    }
    // Leftover bytes, or a table that ended up with a different number of records, also reject the
    // file; the table is closed and reopened, and originals was never filled.
    if (!ok || !in.atEnd() || table.recordCount() != count) {
        table.close();
        table.open();
        ids.clear();
        versions.clear();
        return std::nullopt;
    }

    // Rows were laid out afresh in table order: find each by the order it was read in.
    std::vector<RowId> rowOfRead(count, platform::kNoRow);
    std::int32_t base = INT32_MAX;
    // The read index of a row is taken as recId minus the smallest recId loaded: recIds 101, 102
    // and 103 give read indexes 0, 1 and 2. With count 0 neither loop runs.
    for (std::size_t p = 0; p < count; ++p) base = std::min(base, table.recId(table.rowAt(p)));
    std::vector<std::int64_t> byRowIds(count, 0), byRowVersions(count, 0);
    for (std::size_t p = 0; p < count; ++p) {
        const RowId row = table.rowAt(p);
        const auto read = static_cast<std::size_t>(table.recId(row) - base);
        // RowIds can exceed count, so the vectors grow to reach them; slots with no row stay 0.
        if (row >= byRowIds.size()) {
            byRowIds.resize(row + 1, 0);
            byRowVersions.resize(row + 1, 0);
        }
        // A row whose computed index falls outside the read range keeps id 0 and version 0.
        if (read < count) {
            rowOfRead[read] = row;
            byRowIds[row] = ids[read];
            byRowVersions[row] = versions[read];
        }
    }
    ids = std::move(byRowIds);
    versions = std::move(byRowVersions);
    for (OriginalText& o : byRead) {
        // A whole text whose row was not found is dropped.
        if (rowOfRead[o.row] == platform::kNoRow) continue;
        o.row = rowOfRead[o.row];
        originals.push_back(std::move(o));
    }
    return mark;
}

} // namespace pg
