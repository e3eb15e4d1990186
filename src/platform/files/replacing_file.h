#pragma once
// A file written beside the one it replaces and renamed over it only when
// it is complete: until commit() the old file is untouched, and a failure
// (or dropping the object before commit) leaves no temporary file behind.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files/error.h"
#include "platform/files/file_identity.h"

namespace platform {

class ReplacingFile {
public:
    // Carries the system's error number too, for callers that word their
    // own message.
    class Failure : public Error {
    public:
        Failure(const std::string& message, int errorNumber, std::string reason = {})
            : Error(message), errorNumber(errorNumber), reason(std::move(reason))
        {
        }
        int errorNumber;
        // The reason alone, for a message of the caller's: the system's
        // ("Permission denied") or why the file is never replaced ("è una
        // FIFO (pipe con nome)").
        std::string reason;
    };

    // Every failure throws Failure("Cannot create file \"<path>\". <reason>"),
    // except that a failed write or flush throws Failure(writeFailure) when
    // one is given. A link at `path` has its target replaced when the user
    // (or root) made it and it leads to a file of the user's. A new file is
    // readable by the user alone; a replaced one keeps its permissions, its
    // group and its access list. Never replaced (Failure("Il file \"<path>\"
    // <why>: non viene sovrascritto")): a file nobody may write, a device, a
    // FIFO, a link to nothing, a link of another user or into another user's
    // file, and a name that no longer leads to the `expected` file.
    explicit ReplacingFile(const std::string& path, std::string writeFailure = {}, ExpectedFile expected = {});
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    void write(std::string_view data);

    // True when what was written so far is byte for byte the file it would
    // replace: replacing it would change nothing.
    bool sameAsReplaced() const;
    // The file being replaced, open for reading (-1: none, or unreadable);
    // read it with pread, it stays open until the object goes.
    int replacedFile() const { return old_; }

    enum class Durability {
        Disk,   // the new content is on disk, whole, also after a crash
        Cache,  // the old or the new content for every reader; a crash may lose the new one
    };
    // Renames the file over the old one; with Disk the file is flushed to
    // disk first and the folder after. The name is checked once more first:
    // a file put in the old one's place meanwhile is not replaced.
    void commit(Durability durability = Durability::Disk);

    // After commit: the file now at the name.
    const FileIdentity& written() const { return written_; }

private:
    [[noreturn]] void fail(int error) const;
    [[noreturn]] void failWrite(int error) const;
    [[noreturn]] void refuse(const std::string& why, int error) const;
    void keepAttributes(const struct stat& old);

    std::string path_, target_, folder_, temp_, writeFailure_;
    std::optional<FileIdentity> replaced_;  // the file found at the name
    std::optional<FileIdentity> link_;      // the link at `path`, when it is one
    FileIdentity written_;
    int fd_ = -1;
    int old_ = -1;
};

} // namespace platform
