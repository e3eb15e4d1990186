#include "data/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "data/recovery_copy.h"

namespace {

// The lock file holds three lines: the owner's process id, user name and
// machine name; the first alone in files of older runs.
LockOwner readOwner(int fd)
{
    char buf[512] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    LockOwner owner;
    if (n <= 0) return owner;
    std::string text(buf, static_cast<std::size_t>(n));
    owner.pid = std::max(0L, std::strtol(text.c_str(), nullptr, 10));
    std::size_t at = text.find('\n');
    auto nextLine = [&] {
        if (at == std::string::npos) return std::string();
        const std::size_t end = text.find('\n', at + 1);
        if (end == std::string::npos) return std::string();  // cut short
        std::string line = text.substr(at + 1, end - at - 1);
        at = end;
        return line;
    };
    owner.user = nextLine();
    owner.host = nextLine();
    struct stat st{};
    if (::fstat(fd, &st) == 0) owner.since = static_cast<long long>(st.st_mtime);
    return owner;
}

std::string thisUser()
{
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
    const char* name = std::getenv("USER");
    return name ? name : "";
}

std::string thisHost()
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return host;
}

std::string ownerText()
{
    return std::to_string(static_cast<long>(::getpid())) + "\n" + thisUser() + "\n" + thisHost() + "\n";
}

// The program folder itself, locked as well: deleting the lock file by
// mistake does not undo this one. Where the folder's file system takes no
// lock on a folder (a network share), the lock file alone guards it.
int lockFolder(const std::string& folder, bool& heldByOther)
{
    heldByOther = false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    heldByOther = errno == EWOULDBLOCK;
    ::close(fd);
    return -1;
}

// The lock file is read by the user alone, unless others may write the
// folder too (a program folder an office shares): their copies must open
// it to take the lock and to say who holds the register.
mode_t lockFileMode(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    struct stat folder{};
    if (slash == std::string::npos || ::stat(path.substr(0, slash + 1).c_str(), &folder) != 0) return 0600;
    return 0600 | ((folder.st_mode & S_IWGRP) ? S_IRGRP : 0) | ((folder.st_mode & S_IWOTH) ? S_IROTH : 0);
}

} // namespace

InstanceLock::InstanceLock(const std::string& programDir)
{
    bool heldByOther = false;
    folderFd_ = lockFolder(programDir, heldByOther);
    if (heldByOther) {
        outcome_ = Outcome::HeldByOther;
        path_ = programDir + kInstanceLockName;
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd >= 0) {
            owner_ = readOwner(fd);
            ::close(fd);
        }
        return;
    }
    bool refused = false;
    if (tryPath(programDir + kInstanceLockName, refused) || !refused) return;
    // A read-only or full program folder: guard the register from the
    // user's own writable place instead.
    const std::string folder = RecoveryFolder();
    if (!folder.empty()) tryPath(folder + "Scaddata-" + ProgramDirTag(programDir) + ".lock", refused);
}

// True when the lock is ours. `refused` is set when the file could not be
// opened or created at all, so that another place may be tried.
bool InstanceLock::tryPath(const std::string& path, bool& refused)
{
    path_ = path;
    refused = false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Open without creating first, so that a second copy changes nothing.
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd >= 0) ::fchmod(fd, lockFileMode(path));
        }
        if (fd < 0) {
            if (errno == EEXIST || errno == ENOENT) continue;  // raced with another copy: look again
            refused = true;
            outcome_ = Outcome::Unavailable;
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            outcome_ = err == EWOULDBLOCK ? Outcome::HeldByOther : Outcome::Unavailable;
            if (outcome_ == Outcome::HeldByOther) owner_ = readOwner(fd);
            ::close(fd);
            refused = outcome_ == Outcome::Unavailable;
            return false;
        }
        // The owner before us may have removed the file between our open and
        // our flock: then the lock is on a name nobody sees any more.
        struct stat held{}, named{};
        if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 || held.st_ino != named.st_ino
            || held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
            // A lock file we may not write (another user's, left behind):
            // locked, but we cannot leave our pid in it.
            fd_ = fd;
            outcome_ = Outcome::Acquired;
            return true;
        }
        const std::string owner = ownerText();
        if (::ftruncate(fd, 0) == 0) {
            // A full disk may refuse the few bytes: the lock holds all the same.
            [[maybe_unused]] const ssize_t n = ::pwrite(fd, owner.data(), owner.size(), 0);
        }
        fd_ = fd;
        outcome_ = Outcome::Acquired;
        return true;
    }
    refused = true;
    outcome_ = Outcome::Unavailable;
    return false;
}

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0) {
        // Removed while still held, so no other copy can lock the old name
        // after we let go (it checks that its file still carries the name).
        ::unlink(path_.c_str());
        ::close(fd_);
    }
    if (folderFd_ >= 0) ::close(folderFd_);
}

bool StartingCopyOfThisUser(const LockOwner& owner)
{
    if (owner.user != thisUser() || owner.host != thisHost()) return false;
    // Long enough for a slow start to reach its channel (the channel opens
    // right after the lock, before the register is read).
    constexpr long long kStartingSeconds = 10;
    const long long now = static_cast<long long>(std::time(nullptr));
    return owner.since > 0 && now - owner.since >= 0 && now - owner.since < kStartingSeconds;
}

std::string AlreadyOpenMessage(const LockOwner& owner)
{
    std::string text = "Il registro delle scadenze è già aperto";
    if (!owner.user.empty() && !owner.host.empty())
        text += " da " + owner.user + " su " + owner.host;
    else
        text += " in un'altra copia del programma";
    if (owner.pid > 0) text += " (processo " + std::to_string(owner.pid) + ")";
    text += ".\nQuesta copia si chiude senza modificare alcun file. Chiudere l'altra copia prima di riaprire il programma.";
    return text;
}
