#include "data/server/pg_snapshot.h"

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
constexpr std::size_t kMagicSize = sizeof kMagic - 1;
// Far above a million rows (some 115 MB); read a piece at a time, so only a
// bound on what a file grown without end would cost to read.
constexpr std::uint64_t kMaxSize = std::uint64_t{4} << 30;

bool isDate(int f) { return f == scad::kDScadenza || f == scad::kDataDocumento; }
bool isAmount(int f) { return f >= scad::kTDocumento && f <= scad::kSaldo; }

template <typename T>
void put(std::string& out, T v)
{
    char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    out.append(bytes, sizeof v);
}

// Texts of the register are short (75 characters at most on the server).
bool putText(std::string& out, std::string_view text)
{
    if (text.size() > UINT16_MAX) return false;
    put(out, static_cast<std::uint16_t>(text.size()));
    out += text;
    return true;
}

std::uint32_t crcUpdate(std::uint32_t crc, const char* data, std::size_t size)
{
    uLong c = crc;
    while (size > 0) {
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
        c = crc32(c, reinterpret_cast<const Bytef*>(data), chunk);
        data += chunk;
        size -= chunk;
    }
    return static_cast<std::uint32_t>(c);
}

std::uint32_t crcOf(const char* data, std::size_t size)
{
    return crcUpdate(static_cast<std::uint32_t>(crc32(0, nullptr, 0)), data, size);
}

// Reads what was written, every step bounded by the bytes there are: from
// bytes in memory, or from a file a piece at a time (a register of a
// million rows is read without holding its snapshot whole). The checksum
// is taken of every byte read.
class Reader {
public:
    explicit Reader(std::string_view bytes) : data_(bytes.data()), size_(bytes.size()) {}
    explicit Reader(platform::ReadableFile& file) : file_(&file), buffer_(std::size_t{1} << 20, '\0')
    {
        data_ = buffer_.data();
    }
    template <typename T>
    bool get(T& v)
    {
        if (!ensure(sizeof v)) return false;
        std::memcpy(&v, data_ + pos_, sizeof v);
        pos_ += sizeof v;
        return true;
    }
    bool getText(std::string_view& text)
    {
        std::uint16_t size = 0;
        if (!get(size) || !ensure(size)) return false;
        text = std::string_view(data_ + pos_, size);
        pos_ += size;
        return true;
    }
    // The checksum of all read so far is the last four bytes, and nothing follows.
    bool endsWithChecksum()
    {
        crc_ = crcUpdate(crc_, data_ + crcDone_, pos_ - crcDone_);
        crcDone_ = pos_;
        const std::uint32_t made = crc_;
        std::uint32_t stored = 0;
        return get(stored) && stored == made && !ensure(1);
    }

private:
    bool ensure(std::size_t n)
    {
        if (size_ - pos_ >= n) return true;
        if (!file_ || failed_) return false;
        crc_ = crcUpdate(crc_, data_ + crcDone_, pos_ - crcDone_);
        std::memmove(buffer_.data(), buffer_.data() + pos_, size_ - pos_);
        size_ -= pos_;
        pos_ = crcDone_ = 0;
        if (buffer_.size() < n) buffer_.resize(n);
        data_ = buffer_.data();
        while (size_ < n) {
            const ssize_t got = file_->read(buffer_.data() + size_, buffer_.size() - size_);
            if (got <= 0) {
                failed_ = got < 0;
                return false;
            }
            size_ += static_cast<std::size_t>(got);
        }
        return true;
    }

    platform::ReadableFile* file_ = nullptr;
    std::string buffer_;
    const char* data_ = nullptr;
    std::size_t size_ = 0, pos_ = 0, crcDone_ = 0;
    std::uint32_t crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    bool failed_ = false;
};

// Reads `count` rows into `table`, leaving out those whose id is in
// `leftOut` (sorted); `skipped` receives their places in the snapshot.
bool readRows(Reader& in, MemTable& table, std::uint64_t count, const std::vector<std::int64_t>& leftOut,
              std::vector<std::int64_t>& ids, std::vector<std::int64_t>& versions, std::vector<std::uint64_t>& skipped)
{
    const std::int64_t low = leftOut.empty() ? 0 : leftOut.front(), high = leftOut.empty() ? -1 : leftOut.back();
    // One bit per id in their span, when it is not too wide, for a test per row that costs nothing.
    std::vector<bool> bits;
    if (high >= low && static_cast<std::uint64_t>(high - low) < (std::uint64_t{1} << 27)) {
        bits.resize(static_cast<std::size_t>(high - low) + 1);
        for (std::int64_t id : leftOut) bits[static_cast<std::size_t>(id - low)] = true;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        std::int64_t id = 0, version = 0;
        std::uint16_t nulls = 0;
        if (!in.get(id) || !in.get(version) || !in.get(nulls)) return false;
        const bool keep = id < low || id > high
                          || !(bits.empty() ? std::binary_search(leftOut.begin(), leftOut.end(), id)
                                            : static_cast<bool>(bits[static_cast<std::size_t>(id - low)]));
        if (keep) {
            ids.push_back(id);
            versions.push_back(version);
            table.append();
        } else {
            skipped.push_back(i);
        }
        for (int f = 0; f < scad::kFieldCount; ++f) {
            if (nulls & (1u << f)) {
                if (keep) table.setPendingNull(f);
            } else if (isDate(f)) {
                std::int32_t day = 0;
                if (!in.get(day)) return false;
                if (keep) table.setPendingDate(f, day);
            } else if (isAmount(f)) {
                double amount = 0;
                if (!in.get(amount)) return false;
                if (keep) table.setPendingAmount(f, amount);
            } else {
                std::string_view text;
                if (!in.getText(text)) return false;
                if (keep) table.setPendingText(f, text);
            }
        }
        if (keep) table.post();
    }
    return true;
}

} // namespace

std::string SnapshotPath(const std::string& programDir)
{
    const std::string folder = RecoveryFolder();
    return folder.empty() ? std::string() : folder + "Scaddata-istantanea-" + ProgramDirTag(programDir) + ".bin";
}

bool WriteSnapshot(const std::string& path, const MemTable& table, const std::vector<std::int64_t>& ids,
                   const std::vector<std::int64_t>& versions, const std::vector<OriginalText>& originals,
                   const RegisterMark& mark)
{
    if (path.empty()) return false;
    const std::size_t n = table.recordCount();
    std::string out;
    out.reserve(64 + n * 120);
    out.append(kMagic, kMagicSize);
    put(out, static_cast<std::int32_t>(mark.schema));
    put(out, mark.position);
    if (!putText(out, mark.identity)) return false;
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
            else if (!putText(out, table.textValue(row, f)))
                return false;
        }
    }
    // Each whole text by the place of its row in the snapshot.
    put(out, static_cast<std::uint64_t>(originals.size()));
    for (const OriginalText& o : originals) {
        put(out, static_cast<std::uint64_t>(table.positionOf(o.row)));
        put(out, static_cast<std::int32_t>(o.field));
        if (!putText(out, o.text)) return false;
    }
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
        return false;
    }
    return true;
}

namespace {

// The snapshot from `in`; `size` (the file's) bounds the counts it gives.
std::optional<RegisterMark> readSnapshot(Reader& in, std::uint64_t size, MemTable& table, std::vector<std::int64_t>& ids,
                                         std::vector<std::int64_t>& versions, std::vector<OriginalText>& originals,
                                         const AskChanges& ask)
{
    char magic[kMagicSize];
    for (char& c : magic)
        if (!in.get(c)) return std::nullopt;
    if (std::string_view(magic, kMagicSize) != std::string_view(kMagic, kMagicSize)) return std::nullopt;
    RegisterMark mark;
    std::int32_t schema = 0;
    std::string_view identity;
    std::uint64_t count = 0;
    if (!in.get(schema) || !in.get(mark.position) || !in.getText(identity)) return std::nullopt;
    mark.schema = schema;
    mark.identity = std::string(identity);  // before the next read moves the bytes
    if (!in.get(count)) return std::nullopt;
    // A row takes at least 18 bytes: a count beyond the file is damage.
    if (count > size / 18) return std::nullopt;
    ChangesSince changes;
    if (ask) {
        std::optional<ChangesSince> asked = ask(mark);
        if (!asked) return std::nullopt;
        changes = std::move(*asked);
        std::sort(changes.leftOut.begin(), changes.leftOut.end());
    }

    ids.reserve(count + changes.rows.size());
    versions.reserve(count + changes.rows.size());
    table.reserve(count + count / 10 + 1000, count);
    // The insert defaults are for entries made here, not for rows read.
    auto afterInsert = std::move(table.afterInsert);
    table.afterInsert = nullptr;
    table.beginBulkLoad();
    std::vector<std::uint64_t> skipped;
    bool ok = readRows(in, table, count, changes.leftOut, ids, versions, skipped);
    std::vector<OriginalText> byRead;  // `row`: the order the row was read in
    for (const ServerRow& r : changes.rows) {
        if (!ok) break;
        table.append();
        setPendingValues(table, r.values);
        table.post();
        for (const OriginalText& o : r.originals) byRead.push_back({static_cast<RowId>(ids.size()), o.field, o.text});
        ids.push_back(r.id);
        versions.push_back(r.version);
    }
    if (table.state() == platform::TableState::Insert) table.cancel();
    table.endBulkLoad();
    table.afterInsert = std::move(afterInsert);

    std::uint64_t texts = 0;
    ok = ok && in.get(texts) && texts <= size;
    for (std::uint64_t i = 0; ok && i < texts; ++i) {
        std::uint64_t read = 0;
        std::int32_t field = 0;
        std::string_view text;
        ok = in.get(read) && in.get(field) && in.getText(text) && read < count && field >= 0
             && field < scad::kFieldCount;
        // Its row's place in the snapshot, less the rows left out before it.
        const auto past = std::lower_bound(skipped.begin(), skipped.end(), read);
        if (ok && (past == skipped.end() || *past != read))
            byRead.push_back({static_cast<RowId>(read - static_cast<std::uint64_t>(past - skipped.begin())), field,
                              std::string(text)});
    }
    // Only now is the whole known to be as written.
    if (!ok || !in.endsWithChecksum() || table.recordCount() != ids.size()) {
        table.close();
        table.open();
        ids.clear();
        versions.clear();
        return std::nullopt;
    }

    // Rows were laid out afresh in table order: find each by the order it was read in.
    const std::size_t n = ids.size();
    std::vector<RowId> rowOfRead(n, platform::kNoRow);
    std::int32_t base = INT32_MAX;
    for (std::size_t p = 0; p < n; ++p) base = std::min(base, table.recId(table.rowAt(p)));
    std::vector<std::int64_t> byRowIds(n, 0), byRowVersions(n, 0);
    for (std::size_t p = 0; p < n; ++p) {
        const RowId row = table.rowAt(p);
        const auto read = static_cast<std::size_t>(table.recId(row) - base);
        if (row >= byRowIds.size()) {
            byRowIds.resize(row + 1, 0);
            byRowVersions.resize(row + 1, 0);
        }
        if (read < n) {
            rowOfRead[read] = row;
            byRowIds[row] = ids[read];
            byRowVersions[row] = versions[read];
        }
    }
    ids = std::move(byRowIds);
    versions = std::move(byRowVersions);
    for (OriginalText& o : byRead) {
        if (o.row >= n || rowOfRead[o.row] == platform::kNoRow) continue;
        o.row = rowOfRead[o.row];
        originals.push_back(std::move(o));
    }
    return mark;
}

} // namespace

std::optional<RegisterMark> ReadSnapshot(const std::string& path, MemTable& table, std::vector<std::int64_t>& ids,
                                         std::vector<std::int64_t>& versions, std::vector<OriginalText>& originals,
                                         const AskChanges& ask)
{
    ids.clear();
    versions.clear();
    originals.clear();
    if (path.empty()) return std::nullopt;
    platform::FileResult<platform::ReadableFile> file = platform::openToRead(path, kMaxSize);
    if (!file.ok()) return std::nullopt;
    Reader in(file.value());
    return readSnapshot(in, file.value().size(), table, ids, versions, originals, ask);
}

std::optional<RegisterMark> ReadSnapshotBytes(std::string_view data, MemTable& table, std::vector<std::int64_t>& ids,
                                              std::vector<std::int64_t>& versions, std::vector<OriginalText>& originals)
{
    ids.clear();
    versions.clear();
    originals.clear();
    Reader in(data);
    return readSnapshot(in, data.size(), table, ids, versions, originals, {});
}

std::string SealSnapshotBytes(std::string body)
{
    std::string out(kMagic, kMagicSize);
    out += body;
    put(out, crcOf(out.data(), out.size()));
    return out;
}

} // namespace pg
