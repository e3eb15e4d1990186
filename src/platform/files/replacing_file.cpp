#include "platform/files/replacing_file.h"

#include "platform/files/file_kind.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Where the user has given a file an access list, it lives in this
// attribute; copied as it is, it needs no library.
constexpr const char* kAccessList = "system.posix_acl_access";

const char* const kReplaced = "è stato sostituito da un altro file dopo che il programma lo ha letto o scritto";
const char* const kAppeared = "è stato creato da altri mentre il programma era aperto";

bool readWhole(int fd, char* into, std::size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, into, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

} // namespace

ReplacingFile::ReplacingFile(const std::string& path, std::string writeFailure, ExpectedFile expected)
    : path_(path), target_(path), writeFailure_(std::move(writeFailure))
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link someone else made is never followed: it could lead anywhere
        // the user may write.
        if (st.st_uid != ::geteuid() && st.st_uid != 0) refuse(*foreignLink(path), EPERM);
        link_ = identityOf(st);
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
        // The link followed is the one looked at.
        struct stat again{};
        if (::lstat(path.c_str(), &again) != 0 || identityOf(again) != *link_) refuse(kReplaced, EAGAIN);
    }
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            fail(EISDIR);
        // Renaming over a device or a FIFO would replace the node itself.
        if (const auto why = notARegularFile(path))
            refuse(*why, EINVAL);
        if (link_)
            if (const auto why = foreignLink(path)) refuse(*why, EPERM);
        // A file nobody may write is read-only to us too, even to root,
        // although renaming a new file over it would succeed.
        if ((st.st_mode & 0222) == 0)
            fail(EACCES);
        if (::access(target_.c_str(), W_OK) != 0)
            fail(errno);
        if (expected.known && expected.file != identityOf(st))
            refuse(expected.file ? kReplaced : kAppeared, EAGAIN);
        old_ = ::open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat opened{};
        if (old_ >= 0 && (::fstat(old_, &opened) != 0 || identityOf(opened) != identityOf(st))) {
            ::close(old_);
            refuse(kReplaced, EAGAIN);
        }
        replaced_ = identityOf(st);
    } else if (const auto why = notARegularFile(path)) {
        // A link to nothing: writing would put a file in the link's place.
        refuse(*why, ENOENT);
    }
    const std::size_t slash = target_.rfind('/');
    folder_ = slash == std::string::npos ? std::string(".") : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    temp_ = (slash == std::string::npos ? std::string() : folder_) + "." + name + ".tmp-XXXXXX";
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        temp_.clear();
        if (old_ >= 0) ::close(old_);
        fail(error);
    }
    if (replaced_)
        keepAttributes(st);
    else
        ::fchmod(fd_, 0600);  // the register is nobody else's business
}

void ReplacingFile::keepAttributes(const struct stat& old)
{
    mode_t mode = old.st_mode & 07777;
    struct stat temp{};
    bool sameGroup = ::fstat(fd_, &temp) == 0 && temp.st_gid == old.st_gid;
    if (!sameGroup) sameGroup = ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) == 0;
    // What the old file let its group do must not pass to another group.
    if (!sameGroup) mode &= ~mode_t{0070};
    // After the group: changing the group may clear the set-id bits.
    ::fchmod(fd_, mode);
    if (!sameGroup) return;
    std::vector<char> list(8192);
    const ssize_t n = old_ >= 0 ? ::fgetxattr(old_, kAccessList, list.data(), list.size())
                                : ::lgetxattr(target_.c_str(), kAccessList, list.data(), list.size());
    if (n > 0) ::fsetxattr(fd_, kAccessList, list.data(), static_cast<std::size_t>(n), 0);
}

ReplacingFile::~ReplacingFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (old_ >= 0)
        ::close(old_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
}

void ReplacingFile::write(std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failWrite(n < 0 ? errno : ENOSPC);
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool ReplacingFile::sameAsReplaced() const
{
    struct stat a{}, b{};
    if (old_ < 0 || fd_ < 0 || ::fstat(old_, &a) != 0 || ::fstat(fd_, &b) != 0 || a.st_size != b.st_size)
        return false;
    std::vector<char> x(std::size_t{1} << 16), y(x.size());
    for (off_t at = 0; at < a.st_size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<off_t>(a.st_size - at, static_cast<off_t>(x.size())));
        if (!readWhole(old_, x.data(), n, at) || !readWhole(fd_, y.data(), n, at) || std::memcmp(x.data(), y.data(), n) != 0)
            return false;
        at += static_cast<off_t>(n);
    }
    return true;
}

void ReplacingFile::commit(Durability durability)
{
    const bool disk = durability == Durability::Disk;
    if (disk && ::fsync(fd_) != 0)
        failWrite(errno);
    struct stat st{};
    if (::fstat(fd_, &st) == 0) written_ = identityOf(st);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        failWrite(errno);
    // The name once more, just before it is replaced: the writing may have
    // taken long enough for someone to put another file or link there.
    if (link_ && (::lstat(path_.c_str(), &st) != 0 || identityOf(st) != *link_))
        refuse(kReplaced, EAGAIN);
    const bool there = ::lstat(target_.c_str(), &st) == 0;
    if (there != replaced_.has_value() || (there && identityOf(st) != *replaced_))
        refuse(replaced_ ? kReplaced : kAppeared, EAGAIN);
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        fail(errno);
    temp_.clear();
    if (!disk)
        return;
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void ReplacingFile::fail(int error) const
{
    throw Failure("Cannot create file \"" + path_ + "\". " + std::strerror(error), error, std::strerror(error));
}

void ReplacingFile::failWrite(int error) const
{
    if (!writeFailure_.empty())
        throw Failure(writeFailure_, error, std::strerror(error));
    fail(error);
}

void ReplacingFile::refuse(const std::string& why, int error) const
{
    throw Failure("Il file \"" + path_ + "\" " + why + ": non viene sovrascritto", error, why);
}

} // namespace platform
