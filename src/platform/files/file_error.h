#pragma once
// Why a file was not read or written whole, as its reader or writer gives it
// back: the message, the line where reading stopped, and how far the file
// got. The place that tells the user (the error box, a message box) decides
// how to word and show it.
#include <optional>
#include <string>

namespace platform {

enum class FileFault {
    Open,        // not opened or created: missing, unreadable, a folder, no room
    NotRegular,  // no regular file (a device, a FIFO, a link to nothing): neither read nor replaced
    Stopped,     // reading or writing stopped part way: a bad line, a failed read or write, a cancel
};

struct FileError {
    std::string message;  // UTF-8; a reader of bytes gives the reason alone
    long line = 0;        // the file's line where reading stopped, from 1; 0: not tied to a line
    FileFault fault = FileFault::Stopped;
};

// What a reader gives back: the value read, or why there is none.
template <typename T>
struct FileResult {
    std::optional<T> value;  // none when the file was refused
    FileError error;         // empty when the value was read

    bool ok() const { return value.has_value(); }
};

} // namespace platform
