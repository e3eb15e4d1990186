/*
 * Makes a dated backup of the data file about to be replaced, then prunes older backups.
 * KeepRegisterBackup opens the path and passes the descriptor to KeepRegisterBackupOf, which lists
 * this program folder's backups through backupsIn. If sameBytes finds the newest backup identical,
 * no copy is made. Otherwise it picks a free name for the current second, streams the bytes into a
 * ReplacingFile with copyInto and commits it, then unlinks whichever backups the rotation rejects.
 */
#include "data/register_backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "data/backup_rotation.h"
#include "data/recovery_copy.h"
#include "platform/files/error.h"
#include "platform/regional/regional_settings.h"
#include "platform/files/replacing_file.h"

namespace {

// Every backup name of one program folder starts with this, so backups of different program
// folders stay apart.
std::string backupPrefix(const std::string& programDir) { return "Scaddata-backup-" + ProgramDirTag(programDir) + "-"; }

struct Backup {
    std::string name;
    platform::LocalDateTime when;
    int number = 1;  // n of a "-<n>" suffix: the n-th backup made in that second
};

// Reads "<yyyymmdd>-<hhmmss>", an optional "-<n>", then ".dat".
bool parseStamp(const std::string& rest, Backup& b)
{
    platform::LocalDateTime& t = b.when;
    int length = 0;
    // %n stores how many characters were consumed; only 15 (eight digits, a dash, six digits)
    // means every group was read at full width, so a shorter group is refused.
    if (std::sscanf(rest.c_str(), "%4d%2d%2d-%2d%2d%2d%n", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                    &t.second, &length) != 6 || length != 15)
        return false;
    std::size_t at = 15;
    if (at < rest.size() && rest[at] == '-') {
        const std::size_t end = rest.find_first_not_of("0123456789", at + 1);
        // The suffix needs one to five digits followed by more text. Example: "-12.dat" with the
        // dash at 15 stops at 18, so end - at is 3 and number becomes 12.
        if (end == at + 1 || end == std::string::npos || end - at > 6) return false;
        b.number = std::atoi(rest.c_str() + at + 1);
        at = end;
    }
    return rest.compare(at, std::string::npos, ".dat") == 0;
}

// Oldest first; in one second, in the order their names were given.
std::vector<Backup> backupsIn(const std::string& folder, const std::string& prefix)
{
    std::vector<Backup> found;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return found;
    while (const dirent* e = ::readdir(d)) {
        Backup b{e->d_name, {}, 1};
        // rfind(prefix, 0) == 0 is a starts-with test; entries such as "." and ".." fail it or
        // fail parsing.
        if (b.name.rfind(prefix, 0) == 0 && parseStamp(b.name.substr(prefix.size()), b)) found.push_back(b);
    }
    ::closedir(d);
    const auto order = [](const Backup& b) {
        const platform::LocalDateTime& t = b.when;
        return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second, b.number);
    };
    // Tuples compare field by field, so the order is chronological, and the suffix number breaks
    // ties within one second; an unsuffixed name counts as 1.
    std::sort(found.begin(), found.end(), [&](const Backup& a, const Backup& b) { return order(a) < order(b); });
    return found;
}

void copyInto(int in, platform::ReplacingFile& out)
{
    // pread from an explicit offset leaves the descriptor's own position untouched.
    std::vector<char> buffer(std::size_t{1} << 20);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(in, buffer.data(), buffer.size(), at);
        // An interrupted read is retried at the same offset; a zero-byte read ends the copy.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw platform::Error(std::strerror(errno));
        if (n == 0) return;
        out.write(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        at += n;
    }
}

// True when the file open as `in` holds the bytes of the file at `path`.
bool sameBytes(int in, const std::string& path)
{
    // With O_NOFOLLOW, opening a symbolic link fails, which counts as different.
    const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (other < 0) return false;
    struct stat a{}, b{};
    // Sizes are compared first, so files of different length are never read; then both are
    // compared in 64 KiB chunks at equal offsets.
    bool same = ::fstat(in, &a) == 0 && ::fstat(other, &b) == 0 && S_ISREG(b.st_mode) && a.st_size == b.st_size;
    std::vector<char> x(std::size_t{1} << 16), y(x.size());
    for (off_t at = 0; same && at < a.st_size;) {
        const ssize_t n = ::pread(in, x.data(), x.size(), at);
        same = n > 0 && ::pread(other, y.data(), static_cast<std::size_t>(n), at) == n &&
               std::memcmp(x.data(), y.data(), static_cast<std::size_t>(n)) == 0;
        at += n;
    }
    ::close(other);
    return same;
}

} // namespace

std::string KeepRegisterBackup(const std::string& dataPath, const std::string& programDir)
{
    const int in = ::open(dataPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        // A missing data file is not an error: there is nothing to back up.
        if (errno == ENOENT) return {};
        throw platform::Error(std::strerror(errno));
    }
    try {
        std::string path = KeepRegisterBackupOf(in, programDir);
        ::close(in);
        return path;
    } catch (...) {
        ::close(in);
        throw;
    }
}

std::string KeepRegisterBackupOf(int replacedFile, const std::string& programDir)
{
    struct stat st{};
    // A descriptor that cannot be examined or is not a regular file gives no backup and no error.
    if (::fstat(replacedFile, &st) != 0 || !S_ISREG(st.st_mode)) return {};
    std::string why;
    const std::string folder = RecoveryFolder(&why);
    if (folder.empty()) throw platform::Error(why);
    const std::string prefix = backupPrefix(programDir);
    // The newest backup already holds this register: another copy of it
    // would only push an older, different register out of the rotation.
    if (const std::vector<Backup> kept = backupsIn(folder, prefix);
        !kept.empty() && sameBytes(replacedFile, folder + kept.back().name))
        return {};
    const platform::LocalDateTime now = platform::localNow();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    std::string path;
    for (int n = 1;; ++n) {
        // The first candidate has no suffix; later ones add -2, -3 and so on, which parseStamp
        // reads back as the number, so two backups in one second sort in making order.
        path = folder + prefix + stamp + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".dat";
        // Any other answer than "exists" ends the search; writing then says why it failed.
        struct stat existing{};
        if (::lstat(path.c_str(), &existing) != 0) break;
    }
    platform::ReplacingFile out(path);
    copyInto(replacedFile, out);
    out.commit();

    // The new backup is among those the rotation sees, so it is never the one removed.
    const std::vector<Backup> backups = backupsIn(folder, prefix);
    std::vector<platform::LocalDateTime> moments;
    for (const Backup& b : backups) moments.push_back(b.when);
    // BackupsToRemove returns indices into moments, which follow the sorted backups one to one.
    for (const std::size_t i : BackupsToRemove(moments, now)) ::unlink((folder + backups[i].name).c_str());
    return path;
}

std::string RegisterBackupFailureMessage(const std::string& reason)
{
    return "Il registro è stato salvato, ma non è stato possibile conservare una copia di sicurezza del file "
           "precedente: " + reason;
}
