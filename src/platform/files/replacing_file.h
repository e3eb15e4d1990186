#pragma once
// A file written beside the one it replaces and renamed over it only when
// it is complete: until commit() the old file is untouched, and a failure
// (or dropping the object before commit) leaves no temporary file behind.
#include <string>
#include <string_view>

#include "platform/files/error.h"

namespace platform {

class ReplacingFile {
public:
    // Carries the system's error number too, for callers that word their
    // own message.
    class Failure : public Error {
    public:
        Failure(const std::string& message, int errorNumber) : Error(message), errorNumber(errorNumber) {}
        int errorNumber;
    };

    // Every failure throws Failure("Cannot create file \"<path>\". <reason>"),
    // except that a failed write or flush throws Failure(writeFailure) when
    // one is given. A link at `path` has its target replaced; an existing
    // file keeps its permissions. A file nobody may write, a device, a FIFO
    // or a link to nothing is never replaced (Failure, in Italian for the
    // latter ones).
    explicit ReplacingFile(const std::string& path, std::string writeFailure = {});
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    void write(std::string_view data);

    enum class Durability {
        Disk,   // the new content is on disk, whole, also after a crash
        Cache,  // the old or the new content for every reader; a crash may lose the new one
    };
    // Renames the file over the old one; with Disk the file is flushed to
    // disk first and the folder after.
    void commit(Durability durability = Durability::Disk);

private:
    [[noreturn]] void fail(int error) const;
    [[noreturn]] void failWrite(int error) const;

    std::string path_, target_, folder_, temp_, writeFailure_;
    int fd_ = -1;
};

} // namespace platform
