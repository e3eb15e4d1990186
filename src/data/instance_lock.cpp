#include "data/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "data/recovery_copy.h"

namespace {

long readPid(int fd)
{
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(buf, &end, 10);
    return pid > 0 ? pid : 0;
}

} // namespace

InstanceLock::InstanceLock(const std::string& programDir)
{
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
        if (fd < 0 && errno == ENOENT)
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            if (errno == EEXIST || errno == ENOENT) continue;  // raced with another copy: look again
            refused = true;
            outcome_ = Outcome::Unavailable;
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            outcome_ = err == EWOULDBLOCK ? Outcome::HeldByOther : Outcome::Unavailable;
            ownerPid_ = outcome_ == Outcome::HeldByOther ? readPid(fd) : 0;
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
        const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
        if (::ftruncate(fd, 0) == 0) {
            // A full disk may refuse the few bytes: the lock holds all the same.
            [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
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
    if (fd_ < 0) return;
    // Removed while still held, so no other copy can lock the old name
    // after we let go (it checks that its file still carries the name).
    ::unlink(path_.c_str());
    ::close(fd_);
}

std::string AlreadyOpenMessage(long ownerPid)
{
    std::string text = "Il registro delle scadenze è già aperto in un'altra copia del programma";
    if (ownerPid > 0) text += " (processo " + std::to_string(ownerPid) + ")";
    text += ".\nQuesta copia si chiude senza modificare alcun file. Chiudere l'altra copia prima di riaprire il programma.";
    return text;
}
