#pragma once
// What a path names, for the program's own files: only a regular file (or
// a link to one) is read or replaced. A device, a FIFO, a folder or a link
// to nothing is left alone, and the user is told what it is.
#include <optional>
#include <string>

namespace platform {

// Why `path` must not be read or replaced as a file: an Italian phrase such
// as "è una FIFO (pipe con nome)", or "è un collegamento a \"<target>\", che
// non esiste"; nullopt when it is a regular file, a link to one, or nothing
// at all. Never opens the path, so it cannot block.
std::optional<std::string> notARegularFile(const std::string& path);
// The same for a file type (st_mode) found on an open file.
std::optional<std::string> notARegularFile(unsigned mode);

} // namespace platform
