/*
 * Keeps the journal as a text file of TAB-separated lines. An "E" line records one change: its
 * operation key, kind, id, creator, base version, ten field values and the mask of fields it
 * writes; an "F" line names a key that is settled. append and markDone each open the file for
 * appending, end a line a kill left unfinished, write, and fdatasync before closing. pending()
 * rereads the whole file, keeps the well-formed E lines in file order and drops those whose key
 * has an F line; the file is unlinked once that list is empty.
 */
#include "data/pg_journal.h"

#include "platform/text/backslash_escape.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>

#include "data/recovery_copy.h"

namespace pg {

namespace {

// Cells of a line: TAB between them, so TAB, line ends and the backslash
// are written as \t, \n, \r, \\; a field without a value as \N.
void putCell(std::string& out, const std::string& text)
{
    out.push_back('\t');
    platform::appendBackslashEscaped(out, text);
}

// Splits on each TAB and undoes the escapes; nulls[i] turns true when cell i holds a \N. A \N
// still puts the letter N into the cell's text, so callers look at nulls first. An unknown escape
// such as \q keeps q, and a lone backslash at the very end is kept as it is.
std::vector<std::string> cellsOf(const std::string& line, std::vector<bool>& nulls)
{
    // There is always at least one cell, so an empty line gives one empty cell and matches neither
    // the E shape nor the F shape.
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

// from_chars leaves v at 0 on failure, so an empty or non-numeric cell reads as 0; "12x" reads as
// 12.
std::int64_t number(const std::string& s)
{
    std::int64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// write may take fewer bytes than asked, so this loops until all are out; EINTR retries, and a
// write of 0 bytes counts as failure so the loop cannot spin.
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
    // O_APPEND puts every write at the current end of the file; the mode 0600 applies only when
    // the file is created here.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A line a kill cut short is ended first, so it cannot swallow this one.
    struct stat st{};
    char last = '\n';
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        // fd is write-only, so the last byte is read through a second, read-only descriptor; a
        // failed read counts as a complete last line.
        const int rd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (rd >= 0) {
            if (::pread(rd, &last, 1, st.st_size - 1) != 1) last = '\n';
            ::close(rd);
        }
    }
    // Example: a file ending in "E\tab" after a kill first gets "\n", so the cut line stands alone
    // and pending() skips it for its cell count. True only when everything was written, synced to
    // disk and closed.
    const bool ok = (last == '\n' || writeAll(fd, "\n")) && writeAll(fd, line) && ::fdatasync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

} // namespace

// path_ stays empty without a recovery folder: append then returns false, and markDone and
// removeIfSettled do nothing.
Journal::Journal(const std::string& programDir)
{
    const std::string folder = RecoveryFolder();
    if (!folder.empty()) path_ = folder + "Scaddata-giornale-" + ProgramDirTag(programDir) + ".txt";
}

std::vector<Change> Journal::pending() const
{
    std::vector<Change> changes;
    std::set<std::string> done;
    // A missing file reads as no lines, so pending() returns an empty list.
    std::ifstream in(path_, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        std::vector<bool> nulls;
        const std::vector<std::string> cells = cellsOf(line, nulls);
        if (cells.size() == 2 && cells[0] == "F") {
            done.insert(cells[1]);
        } else if ((cells.size() == 6 + 10 || cells.size() == 6 + 10 + 1) && cells[0] == "E" && cells[2].size() == 1) {
            // A line cut short by a crash has fewer cells: it was never sent.
            Change c;
            // Cell 2 is exactly one character, cast to ChangeKind; bit f of values.nulls marks
            // field f as \N.
            c.op = cells[1];
            c.kind = static_cast<ChangeKind>(cells[2][0]);
            c.id = number(cells[3]);
            c.createdBy = cells[4];
            c.baseVersion = number(cells[5]);
            for (std::size_t f = 0; f < 10; ++f) {
                if (nulls[6 + f])
                    c.values.nulls |= 1u << f;
                else
                    c.values.fields[f] = cells[6 + f];
            }
            // The fields an update writes; a line without them (an older
            // journal) writes all.
            if (cells.size() == 6 + 10 + 1) c.fields = static_cast<std::uint32_t>(number(cells[16])) & kAllFields;
            changes.push_back(std::move(c));
        }
    }
    // An F line cancels every E line with that key, wherever it stands in the file; the rest keep
    // their order.
    std::erase_if(changes, [&](const Change& c) { return done.count(c.op) > 0; });
    return changes;
}

// Writes the cells in the order pending() reads them, always including the mask of fields, so a
// new line has 17 cells.
bool Journal::append(const Change& c)
{
    if (path_.empty()) return false;
    std::string line = "E";
    putCell(line, c.op);
    putCell(line, std::string(1, static_cast<char>(c.kind)));
    putCell(line, std::to_string(c.id));
    putCell(line, c.createdBy);
    putCell(line, std::to_string(c.baseVersion));
    for (std::size_t f = 0; f < 10; ++f) {
        // A null field goes out as \N, so it stays distinct from an empty text.
        if (c.values.nulls & (1u << f))
            line += "\t\\N";
        else
            putCell(line, c.values.fields[f]);
    }
    putCell(line, std::to_string(c.fields));
    line.push_back('\n');
    return appendLine(path_, line);
}

// The result of appendLine is not checked: an F line that failed to reach disk leaves the change
// in pending().
void Journal::markDone(const std::string& op)
{
    if (path_.empty()) return;
    std::string line = "F";
    putCell(line, op);
    line.push_back('\n');
    appendLine(path_, line);
    removeIfSettled();
}

void Journal::removeIfSettled()
{
    if (!path_.empty() && pending().empty()) ::unlink(path_.c_str());
}

// Key parts: a random salt drawn once per process, the pid in decimal, nanoseconds since 1970, and
// a per-process counter that tells apart keys made within one clock tick; all but the pid are in
// hexadecimal.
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
    // from_chars stops at the next '-', so only the time part is read.
    const auto r = std::from_chars(begin, key.data() + key.size(), made, 16);
    if (r.ec != std::errc() || r.ptr == begin) return 0;
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
    const long long age = now.count() - static_cast<long long>(made);
    // 86400000000000 is the nanoseconds in a day (86400 s × 10^9); a key made 36 hours ago gives
    // 1, and one made by a clock ahead of this one gives 0.
    return age > 0 ? static_cast<long>(age / 86400000000000LL) : 0;
}

} // namespace pg
