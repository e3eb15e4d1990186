#pragma once
// The register of a copy installed by tools/run.sh, which keeps it beside
// the program in ~/Scadenzario: a user of that copy who installs the package
// (whose program keeps its register in the user's data folder) would
// otherwise find an empty register and no word of where theirs is.
#include <optional>
#include <string>

// ~/Scadenzario/Scaddata.dat when it is a file of this user's, and the
// program's register folder `registerFolder` (ending with "/") is the user's
// data folder and holds no register yet; nullopt otherwise.
std::optional<std::string> RunScriptRegisterFor(const std::string& registerFolder);

// Copies `source` to `registerFolder`'s register, never moving it nor
// replacing a register there: the source stays as it was. Empty when done,
// else the reason (Italian).
std::string CopyRegisterInto(const std::string& source, const std::string& registerFolder);
