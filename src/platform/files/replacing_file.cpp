#include "platform/files/replacing_file.h"

#include "platform/files/file_kind.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform {

ReplacingFile::ReplacingFile(const std::string& path, std::string writeFailure)
    : path_(path), target_(path), writeFailure_(std::move(writeFailure))
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    mode_t mode;
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            fail(EISDIR);
        // Renaming over a device or a FIFO would replace the node itself.
        if (const auto why = notARegularFile(path))
            throw Failure("Il file \"" + path + "\" " + *why + ": non viene sovrascritto", EINVAL);
        // A file nobody may write is read-only to us too, even to root,
        // although renaming a new file over it would succeed.
        if ((st.st_mode & 0222) == 0)
            fail(EACCES);
        if (::access(target_.c_str(), W_OK) != 0)
            fail(errno);
        mode = st.st_mode & 07777;
    } else if (const auto why = notARegularFile(path)) {
        // A link to nothing: writing would put a file in the link's place.
        throw Failure("Il file \"" + path + "\" " + *why + ": non viene sovrascritto", ENOENT);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const std::size_t slash = target_.rfind('/');
    folder_ = slash == std::string::npos ? std::string(".") : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    temp_ = (slash == std::string::npos ? std::string() : folder_) + "." + name + ".tmp-XXXXXX";
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        temp_.clear();
        fail(error);
    }
    ::fchmod(fd_, mode);
}

ReplacingFile::~ReplacingFile()
{
    if (fd_ >= 0)
        ::close(fd_);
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

void ReplacingFile::commit(Durability durability)
{
    const bool disk = durability == Durability::Disk;
    if (disk && ::fsync(fd_) != 0)
        failWrite(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        failWrite(errno);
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
    throw Failure("Cannot create file \"" + path_ + "\". " + std::strerror(error), error);
}

void ReplacingFile::failWrite(int error) const
{
    if (!writeFailure_.empty())
        throw Failure(writeFailure_, error);
    fail(error);
}

} // namespace platform
