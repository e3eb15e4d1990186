/*
 * Finds or creates the user's private data folder ($XDG_DATA_HOME or ~/.local/share, plus
 * Scadenzario/). Files are named per program folder by a 64-bit FNV-1a tag of its path. The
 * recovery copy is kept only while its bytes differ from the data file; setting it aside uses link
 * then unlink, so no existing file is overwritten. Leftover ReplacingFile temporaries are found by
 * their name pattern and removed. Every path function calls RecoveryFolder afresh, so the folder
 * creation and the access check run again on each call.
 */
#include "data/recovery_copy.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files/error.h"
#include "platform/regional/regional_settings.h"

namespace {

// An empty folder stays empty rather than becoming "/".
std::string withSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

std::string homeFolder()
{
    // HOME counts only when it is an absolute path; otherwise the password entry of the real user
    // is used; failing both, the result is empty.
    if (const char* home = std::getenv("HOME"); home && *home == '/') return withSlash(home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return withSlash(pw->pw_dir);
    return {};
}

// mkdir -p, private to the user: the copies hold the whole register. 0 or
// the system's reason why the folder is not there.
int makeFolders(const std::string& folder)
{
    // The search starts at index 1, so "/" itself is skipped. Each prefix before a slash is
    // created with mode 0700, and existing folders keep their modes: ".../share/Scadenzario/"
    // tries ".../share" and then ".../share/Scadenzario".
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        // EEXIST also comes back when a file that is not a folder has the name; the stat below
        // turns that into ENOTDIR.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int writableFolder(const std::string& folder)
{
    if (const int error = makeFolders(folder)) return error;
    // access() checks with the real user and group ids.
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

std::string systemReason(int err) { return std::strerror(err); }

} // namespace

std::string RecoveryFolder(std::string* why)
{
    std::string data;
    // XDG_DATA_HOME counts only when absolute, otherwise the home folder decides.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        data = withSlash(xdg);
    else if (const std::string home = homeFolder(); !home.empty())
        data = home + ".local/share/";
    if (data.empty()) {
        // why is touched only on failure and only when given.
        if (why) *why = "non si conosce la cartella personale dell'utente";
        return {};
    }
    // Never the home folder itself: the copies would lie among the user's
    // own files, and the README promises them nowhere but here.
    const std::string folder = data + "Scadenzario/";
    if (const int error = writableFolder(folder)) {
        if (why) *why = "non è possibile scrivere nella cartella \"" + folder + "\" (" + systemReason(error) + ")";
        return {};
    }
    return folder;
}

std::string ProgramDirTag(const std::string& programDir)
{
    // Bytes are hashed exactly as given, so "/a/" and "/a" give different tags.
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char c : programDir) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char tag[17];
    // Zero-padded to sixteen lowercase hexadecimal digits, which fill tag[17] with its NUL.
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(h));
    return tag;
}

std::string RecoveryCopyPath(const std::string& programDir)
{
    const std::string folder = RecoveryFolder();
    if (folder.empty()) return {};
    return folder + "Scaddata-recupero-" + ProgramDirTag(programDir) + ".dat";
}

namespace {

// True when both files hold the same bytes; false when they differ or
// either cannot be read through.
bool sameBytes(const std::string& a, const std::string& b)
{
    // O_NONBLOCK and O_NOCTTY keep the open of a FIFO or terminal under that name from blocking or
    // taking control; the S_ISREG check then rejects such files.
    const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    const int fb = fa < 0 ? -1 : ::open(b.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    bool same = fa >= 0 && fb >= 0;
    struct stat sa{}, sb{};
    if (same) same = ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 && S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode)
                     && sa.st_size == sb.st_size;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    // Compares matching 64 KiB chunks; b is asked for exactly as many bytes as a gave, so a short
    // read on either side counts as different.
    for (off_t at = 0; same && at < sa.st_size;) {
        const ssize_t na = ::pread(fa, ba.data(), ba.size(), at);
        const ssize_t nb = na <= 0 ? -1 : ::pread(fb, bb.data(), static_cast<std::size_t>(na), at);
        same = na > 0 && nb == na && std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(na)) == 0;
        at += na;
    }
    if (fa >= 0) ::close(fa);
    if (fb >= 0) ::close(fb);
    return same;
}

} // namespace

std::optional<std::string> PendingRecoveryCopy(const std::string& programDir, const std::string& dataPath)
{
    const std::string copy = RecoveryCopyPath(programDir);
    struct stat c{};
    if (copy.empty() || ::stat(copy.c_str(), &c) != 0 || !S_ISREG(c.st_mode)) return std::nullopt;
    // By content, not by the clock: a data file's time may be ahead of it.
    if (!sameBytes(copy, dataPath)) return copy;
    // The data file holds every byte of it.
    ::unlink(copy.c_str());
    return std::nullopt;
}

std::string SetRecoveryCopyAside(const std::string& copyPath)
{
    const platform::LocalDateTime now = platform::localNow();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    // Splits at the last dot: "x.dat" becomes "x-YYYYMMDD-hhmmss.dat", then
    // "x-YYYYMMDD-hhmmss-2.dat" and so on while a name is taken.
    const std::size_t dot = copyPath.rfind('.');
    const std::string stem = dot == std::string::npos ? copyPath : copyPath.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : copyPath.substr(dot);
    for (int n = 1;; ++n) {
        const std::string aside = stem + stamp + (n == 1 ? std::string() : "-" + std::to_string(n)) + ext;
        // link() never replaces an existing name, unlike rename().
        if (::link(copyPath.c_str(), aside.c_str()) == 0) {
            ::unlink(copyPath.c_str());
            return aside;
        }
        // Any failure other than a taken name throws, and the copy stays where it was.
        if (errno != EEXIST) throw platform::Error(systemReason(errno));
    }
}

void RemoveRecoveryCopy(const std::string& programDir)
{
    const std::string copy = RecoveryCopyPath(programDir);
    if (!copy.empty()) ::unlink(copy.c_str());
}

namespace {

// ReplacingFile, which writes both files, names its temporary "." + the
// file's name + ".tmp-XXXXXX".
void removeTemporariesOf(const std::string& folder, const std::string& name)
{
    // A folder that cannot be opened is left as it is.
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    const std::string prefix = "." + name + ".tmp-";
    while (const dirent* e = ::readdir(d)) {
        const std::string entry = e->d_name;
        // Matches only the prefix followed by exactly six characters, the length of the XXXXXX
        // part.
        if (entry.size() == prefix.size() + 6 && entry.rfind(prefix, 0) == 0) ::unlink((folder + entry).c_str());
    }
    ::closedir(d);
}

} // namespace

void RemoveInterruptedWrites(const std::string& programDir, const std::string& dataFileName)
{
    removeTemporariesOf(programDir, dataFileName);
    const std::string copy = RecoveryCopyPath(programDir);
    // The copy's temporaries lie beside it in the recovery folder; without a recovery folder the
    // path is empty and this step is skipped.
    if (const std::size_t slash = copy.rfind('/'); slash != std::string::npos)
        removeTemporariesOf(copy.substr(0, slash + 1), copy.substr(slash + 1));
}
