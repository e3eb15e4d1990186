/*
 * Opens a file for reading only when it is regular and within a byte limit: the path is checked
 * before opening and the open descriptor after it. Whole files are then read while watching for
 * growth past the limit. ReadableFile owns the descriptor and counts the bytes read, so read() can
 * fail with EFBIG. readWholeFile builds on openToRead, and unreadFileMessage words the resulting
 * FileError in Italian.
 */
#include "platform/files/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "platform/files/file_kind.h"

namespace platform {

ReadableFile::~ReadableFile()
{
    if (fd_ >= 0) ::close(fd_);
}

ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : fd_(other.fd_), size_(other.size_), limit_(other.limit_), done_(other.done_), tooLarge_(other.tooLarge_)
{
    // Leaves the source without a descriptor, so only this object closes the file.
    other.fd_ = -1;
}

ssize_t ReadableFile::read(char* into, std::size_t n)
{
    // One byte past the limit is enough to know the file grew beyond it.
    const std::uint64_t room = limit_ - done_ + 1;
    // With a limit of 100 and 95 bytes already read, room is 6; if six bytes arrive, the count
    // reaches 101 and the file is marked too large.
    if (n > room) n = static_cast<std::size_t>(room);
    for (;;) {
        const ssize_t got = ::read(fd_, into, n);
        // When a signal interrupts the read before anything was read, it is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return got;
        done_ += static_cast<std::uint64_t>(got);
        if (done_ > limit_) {
            tooLarge_ = true;
            errno = EFBIG;
            return -1;
        }
        return got;
    }
}

ssize_t ReadableFile::readAt(char* into, std::size_t n, std::uint64_t offset) const
{
    for (;;) {
        // pread leaves the position that read() uses untouched.
        const ssize_t got = ::pread(fd_, into, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        return got;
    }
}

FileIdentity ReadableFile::identity() const
{
    struct stat st{};
    // A failed fstat gives the zero identity (device 0, inode 0).
    if (::fstat(fd_, &st) != 0) return {};
    return identityOf(st);
}

unsigned ReadableFile::permissions() const
{
    struct stat st{};
    if (::fstat(fd_, &st) != 0) return 0;
    // Masks off the file type, keeping the permission, set-id and sticky bits.
    return st.st_mode & 07777;
}

std::string byteSizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t kMB = std::uint64_t(1) << 20, kGB = std::uint64_t(1) << 30;
    if (bytes >= kGB && bytes % kGB == 0) return std::to_string(bytes / kGB) + " GB";
    // Whole gigabytes are shown as GB; anything else from 1 MiB up is in megabytes rounded up, so
    // 1.5 GB gives 1536 MB and 1 MiB plus one byte gives 2 MB.
    if (bytes >= kMB) return std::to_string((bytes + kMB - 1) / kMB) + " MB";
    return std::to_string(bytes) + " byte";
}

namespace {

FileError tooLarge(std::uint64_t limit)
{
    return {"supera i " + byteSizeText(limit) + ", il massimo per un file di questo tipo", 0, FileFault::TooLarge};
}

} // namespace

FileResult<ReadableFile> openToRead(const std::string& path, std::uint64_t limit)
{
    // Told apart before opening, with what the path is: a link to nothing,
    // a FIFO, a device. A folder is left to open(), which says so.
    struct stat st{};
    const bool folder = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (const auto why = notARegularFile(path); why && !folder) return FileError{*why, 0, FileFault::NotRegular};
    // Without O_NONBLOCK a FIFO put in its place meanwhile would hold the
    // open until someone writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return FileError{std::strerror(errno), 0, FileFault::Open};
    ReadableFile file(fd, 0, limit);  // closed on every way out
    // Checked again on the open descriptor, because open follows whatever the name leads to at
    // that moment.
    if (::fstat(fd, &st) != 0) return FileError{std::strerror(errno), 0, FileFault::Open};
    if (S_ISDIR(st.st_mode)) return FileError{std::strerror(EISDIR), 0, FileFault::Open};
    if (!S_ISREG(st.st_mode)) return FileError{*notARegularFile(st.st_mode), 0, FileFault::NotRegular};
    if (static_cast<std::uint64_t>(st.st_size) > limit) return tooLarge(limit);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Set only once every check has passed; readWholeFile sizes its first buffer from it.
    file.size_ = static_cast<std::uint64_t>(st.st_size);
    return file;
}

FileResult<std::string> readWholeFile(const std::string& path, std::uint64_t limit)
{
    FileResult<ReadableFile> opened = openToRead(path, limit);
    if (!opened.ok()) return std::move(opened.error());
    return readWholeFile(opened.value());
}

FileResult<std::string> readWholeFile(ReadableFile& file)
{
    const std::uint64_t limit = file.limit();
    std::string bytes;
    // The size when opened, and room to see whether it grew.
    bytes.resize(static_cast<std::size_t>(file.size()) + 1);
    std::size_t end = 0;
    for (;;) {
        // The buffer doubles when full, capped at limit+1: with size 10 and limit 100 it grows 11,
        // 22, 44, 88, 101.
        if (end == bytes.size()) bytes.resize(std::min<std::uint64_t>(bytes.size() * 2, limit + 1));
        const ssize_t got = file.read(bytes.data() + end, bytes.size() - end);
        if (got < 0) {
            if (file.tooLarge()) return tooLarge(limit);
            return FileError{std::strerror(errno), 0, FileFault::Stopped};
        }
        if (got == 0) break;
        end += static_cast<std::size_t>(got);
    }
    // Cut to the bytes actually read, which may be fewer than the size when opened.
    bytes.resize(end);
    return bytes;
}

std::string unreadFileMessage(std::string_view what, std::string_view name, const FileError& error)
{
    std::string reason = error.message;
    if (error.fault == FileFault::NotRegular || error.fault == FileFault::TooLarge) {
        std::string text(what);
        // Only an ASCII first letter is capitalised: "il file dei filtri" becomes "Il file dei
        // filtri".
        if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
        return text + " \"" + std::string(name) + "\" " + reason + ": non viene letto.";
    }
    // Drops one trailing full stop, because the message adds its own.
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    return "Impossibile leggere " + std::string(what) + " \"" + std::string(name) + "\": " + reason + ".";
}

} // namespace platform
