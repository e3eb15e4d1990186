#include "data/server/pg_journal.h"

#include "platform/text/backslash_escape.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <string_view>

#include "data/recovery_copy.h"
#include "platform/files/crc32c.h"
#include "platform/files/error.h"
#include "platform/files/file_reader.h"

namespace pg {

namespace {

// Cells of a line: TAB between them, so TAB, line ends and the backslash
// are written as \t, \n, \r, \\; a field without a value as \N.
void putCell(std::string& out, const std::string& text)
{
    out.push_back('\t');
    platform::appendBackslashEscaped(out, text);
}

std::vector<std::string> cellsOf(const std::string& line, std::vector<bool>& nulls)
{
    std::vector<std::string> cells(1);
    nulls.assign(1, false);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            cells.emplace_back();
            nulls.push_back(false);
        } else if (c == '\\' && i + 1 < line.size()) {
            const char e = line[++i];
            if (e == 'N') nulls.back() = true;
            cells.back().push_back(e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e);
        } else {
            cells.back().push_back(c);
        }
    }
    return cells;
}

// The whole cell as a number, or nothing.
std::optional<std::int64_t> wholeNumber(const std::string& s)
{
    std::int64_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

constexpr std::string_view kVersionLine = "Scadenzario giornale 2\n";
constexpr std::string_view kVersionPrefix = "Scadenzario giornale ";
// Far beyond any journal a run could leave, and still a size to read at once.
constexpr std::uint64_t kJournalLimit = std::uint64_t(512) << 20;
// A record holds one change of ten short fields.
constexpr std::size_t kRecordLimit = 1 << 20;

// One record's text: its length, its CRC-32C, itself.
std::string framed(const std::string& payload)
{
    char head[32];
    std::snprintf(head, sizeof head, "%zu %08x ", payload.size(), static_cast<unsigned>(platform::crc32c(payload)));
    return head + payload + "\n";
}

// What a record says: a change, or the key of one that is done. Anything
// else (another kind, cells missing or too many, a number that is not one)
// is not understood, and never acted on.
struct Entry {
    bool done = false;
    Change change;
};

std::optional<Entry> entryOf(const std::string& payload)
{
    std::vector<bool> nulls;
    const std::vector<std::string> cells = cellsOf(payload, nulls);
    Entry e;
    if (cells.size() == 2 && cells[0] == "F" && !cells[1].empty()) {
        e.done = true;
        e.change.op = cells[1];
        return e;
    }
    // The fields an update writes come last; an earlier journal's line lacks
    // them and writes all.
    const bool withFields = cells.size() == 6 + 10 + 1;
    if ((cells.size() != 6 + 10 && !withFields) || cells[0] != "E" || cells[1].empty() || cells[2].size() != 1)
        return std::nullopt;
    const char kind = cells[2][0];
    if (kind != 'I' && kind != 'U' && kind != 'D') return std::nullopt;
    const std::optional<std::int64_t> id = wholeNumber(cells[3]), base = wholeNumber(cells[5]);
    const std::optional<std::int64_t> fields = withFields ? wholeNumber(cells[16]) : std::optional<std::int64_t>(kAllFields);
    if (!id || !base || !fields || *fields < 0 || *fields > kAllFields) return std::nullopt;
    Change& c = e.change;
    c.fields = static_cast<std::uint32_t>(*fields);
    c.op = cells[1];
    c.kind = static_cast<ChangeKind>(kind);
    c.id = *id;
    c.createdBy = cells[4];
    c.baseVersion = *base;
    for (std::size_t f = 0; f < 10; ++f) {
        if (nulls[6 + f])
            c.values.nulls |= 1u << f;
        else
            c.values.fields[f] = cells[6 + f];
    }
    return e;
}

// The record framed at `at`, when its length and checksum prove it whole;
// `next` is where the following one starts.
std::optional<std::string> recordAt(std::string_view text, std::size_t at, std::size_t& next)
{
    std::size_t length = 0;
    const char* p = text.data() + at;
    const char* const end = text.data() + text.size();
    const auto len = std::from_chars(p, end, length);
    if (len.ec != std::errc() || len.ptr == p || len.ptr == end || *len.ptr != ' ' || length > kRecordLimit)
        return std::nullopt;
    p = len.ptr + 1;
    std::uint32_t sum = 0;
    const auto crc = std::from_chars(p, end, sum, 16);
    if (crc.ec != std::errc() || crc.ptr != p + 8 || crc.ptr == end || *crc.ptr != ' ') return std::nullopt;
    // Written in one form only: "0a1b..." and "0A1B..." are not both it.
    char written[16];
    std::snprintf(written, sizeof written, "%08x", static_cast<unsigned>(sum));
    if (std::string_view(p, 8) != written) return std::nullopt;
    p = crc.ptr + 1;
    if (static_cast<std::size_t>(end - p) < length) return std::nullopt;
    std::string payload(p, length);
    if (platform::crc32c(payload) != sum) return std::nullopt;
    p += length;
    // The line's end is not part of the proof: a record whole but for it
    // is still whole.
    if (p != end && *p != '\n') return std::nullopt;
    next = static_cast<std::size_t>(p - text.data()) + (p != end ? 1 : 0);
    return payload;
}

// A journal read: the entries proven whole, in order, and how much was not.
struct Reading {
    std::vector<Entry> entries;
    std::size_t unproven = 0;
    bool earlierForm = false;
};

Reading readJournal(std::string_view text)
{
    Reading out;
    const auto take = [&](const std::string& payload) {
        if (std::optional<Entry> e = entryOf(payload))
            out.entries.push_back(std::move(*e));
        else
            ++out.unproven;
    };
    if (text.empty()) return out;
    if (text.substr(0, kVersionLine.size()) == kVersionLine) {
        for (std::size_t at = kVersionLine.size(); at < text.size();) {
            std::size_t next = 0;
            if (const std::optional<std::string> payload = recordAt(text, at, next)) {
                take(*payload);
                at = next;
                continue;
            }
            // Not proven: passed over up to the next line, where a record
            // written after it may start.
            ++out.unproven;
            const std::size_t line = text.find('\n', at);
            at = line == std::string_view::npos ? text.size() : line + 1;
        }
        return out;
    }
    if (text.substr(0, kVersionPrefix.size()) == kVersionPrefix) {
        // A journal of a later version: nothing of it is understood.
        out.unproven = 1;
        return out;
    }
    // The earlier form: a line per record, cells between TABs. A line is
    // taken when it ends with its line end and has every cell in its form;
    // a last line without its end was cut short.
    out.earlierForm = true;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t line = text.find('\n', at);
        if (line == std::string_view::npos) {
            ++out.unproven;
            break;
        }
        if (line > at) take(std::string(text.substr(at, line - at)));
        at = line + 1;
    }
    return out;
}

std::vector<Change> pendingOf(const Reading& reading)
{
    std::vector<Change> changes;
    std::set<std::string> done;
    for (const Entry& e : reading.entries) {
        if (e.done)
            done.insert(e.change.op);
        else
            changes.push_back(e.change);
    }
    std::erase_if(changes, [&](const Change& c) { return done.count(c.op) > 0; });
    return changes;
}

bool writeAll(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

bool appendLine(const std::string& path, const std::string& line)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A line a kill cut short is ended first, so it cannot swallow this one.
    struct stat st{};
    char last = '\n';
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const int rd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (rd >= 0) {
            if (::pread(rd, &last, 1, st.st_size - 1) != 1) last = '\n';
            ::close(rd);
        }
    }
    const bool fresh = ::fstat(fd, &st) == 0 && st.st_size == 0;
    // A new journal's version line goes with its first record, in one write.
    const bool ok = (fresh || last == '\n' || writeAll(fd, "\n"))
                    && writeAll(fd, (fresh ? std::string(kVersionLine) : std::string()) + framed(line))
                    && ::fdatasync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// A change's record, before it is framed.
std::string recordOf(const Change& c)
{
    std::string line = "E";
    putCell(line, c.op);
    putCell(line, std::string(1, static_cast<char>(c.kind)));
    putCell(line, std::to_string(c.id));
    putCell(line, c.createdBy);
    putCell(line, std::to_string(c.baseVersion));
    for (std::size_t f = 0; f < 10; ++f) {
        if (c.values.nulls & (1u << f))
            line += "\t\\N";
        else
            putCell(line, c.values.fields[f]);
    }
    putCell(line, std::to_string(c.fields));
    return line;
}

} // namespace

std::vector<Change> ProvenChanges(std::string_view bytes, std::size_t& unproven)
{
    const Reading reading = readJournal(bytes);
    unproven = reading.unproven;
    return pendingOf(reading);
}

std::string JournalBytes(const std::vector<Change>& changes)
{
    std::string out(kVersionLine);
    for (const Change& c : changes) out += framed(recordOf(c));
    return out;
}

Journal::Journal(const std::string& programDir)
{
    const std::string folder = RecoveryFolder();
    if (!folder.empty()) path_ = folder + "Scaddata-giornale-" + ProgramDirTag(programDir) + ".txt";
}

std::vector<Change> Journal::pending() const
{
    if (path_.empty()) return {};
    const platform::FileResult<std::string> text = platform::readWholeFile(path_, kJournalLimit);
    if (!text.ok()) return {};
    return pendingOf(readJournal(text.value()));
}

Journal::Recovery Journal::recover()
{
    Recovery out;
    if (path_.empty()) return out;
    struct stat st{};
    if (::lstat(path_.c_str(), &st) != 0) return out;
    const platform::FileResult<std::string> text = platform::readWholeFile(path_, kJournalLimit);
    Reading reading;
    if (text.ok())
        reading = readJournal(text.value());
    else
        reading.unproven = 1;  // nothing of it can be read, so nothing proven
    out.pending = pendingOf(reading);
    out.unproven = reading.unproven;
    if (!reading.unproven && !reading.earlierForm) return out;
    if (reading.unproven) {
        try {
            out.keptAside = SetRecoveryCopyAside(path_);
        } catch (const platform::Error& e) {
            // Left where it is, and nothing sent from it: a later start tries again.
            out.problem = "Non è stato possibile metterlo da parte (" + std::string(e.what())
                          + "): resta dov'è e nessuna sua modifica viene inviata.";
            out.pending.clear();
            return out;
        }
    }
    // The proven changes still pending, in a journal of the present form.
    if (out.pending.empty()) {
        if (out.keptAside.empty()) ::unlink(path_.c_str());
        return out;
    }
    const std::string fresh = path_ + ".nuovo";
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && writeAll(fd, JournalBytes(out.pending)) && ::fdatasync(fd) == 0;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(fresh.c_str(), path_.c_str()) == 0;
    if (!ok) {
        out.problem = "Non è stato possibile scriverne uno nuovo: le modifiche in attesa vengono inviate senza copia locale.";
        ::unlink(fresh.c_str());
    }
    return out;
}

bool Journal::append(const Change& c) { return !path_.empty() && appendLine(path_, recordOf(c)); }

void Journal::markDone(const std::string& op)
{
    if (path_.empty()) return;
    std::string line = "F";
    putCell(line, op);
    appendLine(path_, line);
    removeIfSettled();
}

void Journal::removeIfSettled()
{
    if (path_.empty()) return;
    const platform::FileResult<std::string> text = platform::readWholeFile(path_, kJournalLimit);
    if (!text.ok()) return;
    // What is not proven whole is not dropped: the next start shows it.
    const Reading reading = readJournal(text.value());
    if (!reading.unproven && pendingOf(reading).empty()) ::unlink(path_.c_str());
}

std::string newOperationKey()
{
    static std::atomic<unsigned> counter{0};
    static const unsigned long long salt = std::random_device{}();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    char key[80];
    std::snprintf(key, sizeof key, "%llx-%d-%llx-%x", salt, static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                  counter++);
    return key;
}

long operationKeyAgeDays(const std::string& key)
{
    // salt-pid-nanoseconds-counter, in hexadecimal but the pid.
    const std::size_t first = key.find('-'), second = first == std::string::npos ? first : key.find('-', first + 1);
    if (second == std::string::npos) return 0;
    unsigned long long made = 0;
    const char* begin = key.data() + second + 1;
    const auto r = std::from_chars(begin, key.data() + key.size(), made, 16);
    if (r.ec != std::errc() || r.ptr == begin) return 0;
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
    const long long age = now.count() - static_cast<long long>(made);
    return age > 0 ? static_cast<long>(age / 86400000000000LL) : 0;
}

} // namespace pg
