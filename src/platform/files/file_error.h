#pragma once
// Why a file was not read or written whole, as its reader or writer gives it
// back: the reason, the line where reading stopped, and how far the file
// got. The place that tells the user (the error box, a message box) words
// the message from them: what the file is, its name, the reason.
#include <optional>
#include <string>
#include <utility>

namespace platform {

enum class FileFault {
    Open,        // not opened or created: missing, unreadable, a folder, no room
    NotRegular,  // no regular file (a device, a FIFO, a link to nothing): neither read nor replaced
    TooLarge,    // larger than a file of its kind can be: not read
    Stopped,     // reading or writing stopped part way: a bad line, a failed read or write
    Cancelled,   // the user stopped it: no failure to report
};

struct FileError {
    std::string message;  // UTF-8; the reason alone, unless a caller has worded it
    long line = 0;        // the file's line where reading stopped, from 1; 0: not tied to a line
    FileFault fault = FileFault::Stopped;
};

// What a reader or writer gives back: the value, or why there is none.
template <typename T>
class [[nodiscard]] FileResult {
public:
    FileResult(T value) : value_(std::move(value)) {}
    FileResult(FileError error) : error_(std::move(error)) {}

    bool ok() const { return value_.has_value(); }
    // Only when ok().
    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    // Only when !ok().
    const FileError& error() const { return error_; }
    FileError& error() { return error_; }

private:
    std::optional<T> value_;
    FileError error_;
};

// The same for a file that gives back nothing but success.
template <>
class [[nodiscard]] FileResult<void> {
public:
    FileResult() = default;
    FileResult(FileError error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    const FileError& error() const { return *error_; }
    FileError& error() { return *error_; }

private:
    std::optional<FileError> error_;
};

} // namespace platform
