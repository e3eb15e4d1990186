#pragma once
// The one way the program opens a file to read it (the register, filters,
// saved reports): only a regular file, never waiting on a FIFO or a device,
// and never more bytes than a file of its kind can hold, so that no choice
// of file can freeze the window or fill the memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/files/file_error.h"
#include "platform/files/file_identity.h"

namespace platform {

class ReadableFile;
[[nodiscard]] FileResult<ReadableFile> openToRead(const std::string& path, std::uint64_t limit);

// An open regular file, read from its start; closed when dropped.
class ReadableFile {
public:
    ReadableFile(int fd, std::uint64_t size, std::uint64_t limit) : fd_(fd), size_(size), limit_(limit) {}
    ~ReadableFile();
    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&&) = delete;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    // Its size when opened.
    std::uint64_t size() const { return size_; }
    // Up to `n` bytes into `into`: how many (0 at the end), or -1 when the
    // read failed (errno says why) or the file grew past its limit while
    // read (errno EFBIG, tooLarge() true).
    ssize_t read(char* into, std::size_t n);
    // Up to `n` bytes from `offset`, not moving on; -1 when the read failed.
    ssize_t readAt(char* into, std::size_t n, std::uint64_t offset) const;
    bool tooLarge() const { return tooLarge_; }
    std::uint64_t limit() const { return limit_; }
    // The very file open here, whatever its name leads to now.
    FileIdentity identity() const;
    // Its permission bits (as chmod takes them) now.
    unsigned permissions() const;
    // The open file, for questions about the very file being read (fstat).
    int descriptor() const { return fd_; }

private:
    friend FileResult<ReadableFile> openToRead(const std::string& path, std::uint64_t limit);

    int fd_;
    std::uint64_t size_, limit_, done_ = 0;
    bool tooLarge_ = false;
};

// Opens `path` to read it, as long as it is a regular file (or a link to
// one) of at most `limit` bytes. The error gives the reason alone, for the
// caller to word:
//   Open        the system's reason ("No such file or directory", "Is a directory")
//   NotRegular  an Italian phrase such as "è una FIFO (pipe con nome)"
//   TooLarge    "supera i 4 MB, il massimo per un file di questo tipo"
// Never blocks: the file is opened without waiting (then read as usual).
[[nodiscard]] FileResult<ReadableFile> openToRead(const std::string& path, std::uint64_t limit);

// The whole file, on the same terms; a failed read is Stopped, with the
// system's reason.
[[nodiscard]] FileResult<std::string> readWholeFile(const std::string& path, std::uint64_t limit);
// The same for a file already open (as openToRead opened it, not yet read).
[[nodiscard]] FileResult<std::string> readWholeFile(ReadableFile& file);

// "4 MB", "2 GB": a limit as the user is told it.
std::string byteSizeText(std::uint64_t bytes);

// The message for a file that could not be opened or read (not for a file
// whose content was refused): `what` names the kind of file with its
// article ("il file dei filtri"), `name` is how the user knows it.
//   Open, Stopped:        Impossibile leggere il file dei filtri "a.flt": <reason>.
//   NotRegular, TooLarge: Il file dei filtri "a.flt" <reason>: non viene letto.
std::string unreadFileMessage(std::string_view what, std::string_view name, const FileError& error);

} // namespace platform
