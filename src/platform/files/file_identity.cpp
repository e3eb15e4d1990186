/*
 * Identifies files by device and inode, and words in Italian why a symbolic link must not be
 * followed: someone other than the user or root made it, or it leads to another user's regular
 * file.
 */
#include "platform/files/file_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace platform {

FileIdentity identityOf(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<FileIdentity> identityAt(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return identityOf(st);
}

std::string userName(unsigned uid)
{
    // A 16 KiB buffer holds the passwd record; any failure or missing name falls back to "utente"
    // and the number.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    return "utente " + std::to_string(uid);
}

std::optional<std::string> foreignLink(const std::string& path)
{
    struct stat link{};
    // lstat looks at the link itself, so its owner is checked before its target.
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return std::nullopt;
    const uid_t me = ::geteuid();
    if (link.st_uid != me && link.st_uid != 0)
        return "è un collegamento creato da un altro utente (\"" + userName(link.st_uid) + "\")";
    struct stat target{};
    // What is no regular file is refused for that, and said so, elsewhere.
    if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode) || target.st_uid == me) return std::nullopt;
    std::string where;
    // If realpath fails, where stays empty and the message shows empty quotes.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        where = real;
        std::free(real);
    }
    return "è un collegamento a \"" + where + "\", un file di un altro utente (\"" + userName(target.st_uid) + "\")";
}

} // namespace platform
