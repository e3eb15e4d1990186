#pragma once
// Which file a name leads to, and whether a link may be followed at all.
// A name in a folder others may write (a program folder shared by a group)
// can be turned into a link to any file of the user's between the moment
// the program reads it and the moment it replaces it: the program writes
// only where the name still leads to the file it knew, and never follows a
// link someone else made, nor one into someone else's files.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// A file, wherever it is named from: the device and the inode it lives on.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

FileIdentity identityOf(const struct stat& st);

// The file `path` leads to now (through links); nullopt when it leads to none.
std::optional<FileIdentity> identityAt(const std::string& path);

// What a writer knows of the file at the name it replaces.
struct ExpectedFile {
    // false: nothing is known (the first write of a run); any file the
    // other rules allow may be replaced.
    bool known = false;
    // When known: the file that was read or last written there; none when
    // there was none. A name that now leads to another file is not written.
    std::optional<FileIdentity> file;

    static ExpectedFile at(const std::string& path) { return {true, identityAt(path)}; }
};

// Why the link at `path` must not be followed: it was made by another user
// (root's links are the system's and may be), or it leads to a file of
// another user. An Italian phrase such as "è un collegamento creato da un
// altro utente (\"bob\")"; nullopt when `path` is no link or one that may
// be followed.
std::optional<std::string> foreignLink(const std::string& path);

// The user's name for `uid` ("utente 1001" when it has none).
std::string userName(unsigned uid);

} // namespace platform
