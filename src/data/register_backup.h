#pragma once
// Dated backups of the register. Before the end of the run replaces the data
// file, the file it replaces is copied to the recovery folder as
// Scaddata-backup-<tag>-<yyyymmdd>-<hhmmss>.dat (<tag> as for the recovery
// copy of the same program folder), and the backups of that folder that the
// rotation no longer keeps are removed.
#include <string>

// Copies the regular file at `dataPath` to a new backup of `programDir`'s
// register, written beside its final name and renamed into place, and
// rotates the older ones. Returns the backup's path, or empty when there is
// no regular file to keep. Throws platform::Error with the reason when the
// backup could not be made; nothing is left half-written then.
std::string KeepRegisterBackup(const std::string& dataPath, const std::string& programDir);
// The same for the file open for reading as `replacedFile` (read with
// pread). No new backup either (empty) when the newest backup holds the
// same bytes: the rotation keeps different registers. Without a recovery
// folder it throws the reason, and no backup goes anywhere else.
std::string KeepRegisterBackupOf(int replacedFile, const std::string& programDir);

// The error box's line for a backup that could not be made; UTF-8.
std::string RegisterBackupFailureMessage(const std::string& reason);
