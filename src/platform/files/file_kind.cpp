/*
 * Words in Italian why a path is no regular file, using lstat and stat alone without opening the
 * path, and tells dangling links and links to folders, devices or FIFOs apart.
 */
#include "platform/files/file_kind.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace platform {

namespace {

const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return "è una cartella";
    if (S_ISCHR(mode)) return "è un dispositivo a caratteri";
    if (S_ISBLK(mode)) return "è un dispositivo a blocchi";
    if (S_ISFIFO(mode)) return "è una FIFO (pipe con nome)";
    if (S_ISSOCK(mode)) return "è un socket";
    return "non è un file ordinario";
}

std::string linkTarget(const std::string& path)
{
    char target[PATH_MAX];
    // Reads at most PATH_MAX−1 bytes; a failed readlink gives an empty target.
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

std::optional<std::string> notARegularFile(const std::string& path)
{
    struct stat named{};
    if (::lstat(path.c_str(), &named) != 0) return std::nullopt;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        // A failed stat counts as a dangling link only when the path is a link and its target is
        // missing (ENOENT, ENOTDIR); any other case gives nullopt.
        if (!S_ISLNK(named.st_mode) || (errno != ENOENT && errno != ENOTDIR)) return std::nullopt;
        return "è un collegamento a \"" + linkTarget(path) + "\", che non esiste";
    }
    if (S_ISREG(st.st_mode)) return std::nullopt;
    std::string text = kindOf(st.st_mode);
    // A link puts its target's kind after it, as in "è un collegamento a \"x\", che è una
    // cartella".
    if (S_ISLNK(named.st_mode)) text = "è un collegamento a \"" + linkTarget(path) + "\", che " + text;
    return text;
}

std::optional<std::string> notARegularFile(unsigned mode)
{
    if (S_ISREG(mode)) return std::nullopt;
    return kindOf(static_cast<mode_t>(mode));
}

} // namespace platform
