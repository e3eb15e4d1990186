#pragma once
// The names of the program's files. Every file the program reads or writes
// lies in ProgramDir, the folder of the register (RegisterFolder below).
#include <string>

// Starts as "/" and is set once, while DM1 is created, before anything reads it.
extern std::string ProgramDir;  // always ends with "/"
extern const std::string DataFileName;    // "Scaddata.dat"
extern const std::string ExportFileName;  // "ScadLst.html"

// The folder of the register for an executable in `programFolder` (ending
// with "/"): that folder itself, where the register has always lived, unless
// it is one of the system's folders for programs (/usr/bin and the like) or
// a folder this user may not write that holds no register yet; then the
// user's data folder (RecoveryFolder(), created when missing). A register
// already in a read-only folder stays there.
std::string RegisterFolder(const std::string& programFolder);

// The folder of the running executable (/proc/self/exe), ending with "/".
std::string ExecutableFolder();
