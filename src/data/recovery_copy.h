#pragma once
// The recovery copy of the register: a file in the data-file format kept in
// a writable place outside the program folder, one name per program folder,
// so that neither a crash nor a failed end-of-run write loses the register.
#include <optional>
#include <string>
#include <string_view>

// The folder for recovery copies and backups, ending with "/":
// $XDG_DATA_HOME/Scadenzario/ or ~/.local/share/Scadenzario/ (created,
// private to the user, when missing). Empty when it cannot be made or
// written, with the reason in `why` (Italian) when given.
std::string RecoveryFolder(std::string* why = nullptr);

// The recovery copy for the register in `programDir`; empty when there is
// no recovery folder. Different program folders give different names.
std::string RecoveryCopyPath(const std::string& programDir);

// Sixteen hexadecimal digits that stand for `programDir` in file names.
std::string ProgramDirTag(const std::string& programDir);

// The recovery copy of `programDir`'s register when there is one and it
// holds something the data file at `dataPath` does not: its bytes differ
// (or the data file is missing or cannot be read). A copy identical to the
// data file is removed: nothing would be restored from it.
std::optional<std::string> PendingRecoveryCopy(const std::string& programDir, const std::string& dataPath);

// Renames a recovery copy to a name with the date and time in it, beside
// it, never over another file. Returns the new path; throws
// platform::Error with the system's reason.
std::string SetRecoveryCopyAside(const std::string& copyPath);

// Removes the recovery copy of `programDir`'s register, if any: the data
// file now holds everything.
void RemoveRecoveryCopy(const std::string& programDir);

// Removes what a killed writer left behind: the temporary files of an
// interrupted write of the data file in `programDir` and of the recovery
// copy. Only for the one process that holds the register's lock.
void RemoveInterruptedWrites(const std::string& programDir, const std::string& dataFileName);
