#pragma once
// The names of the program's files. Every file the program reads or writes
// lies in ProgramDir, the folder of the running executable.
#include <string>

// Starts as "/" and is set once, while DM1 is created, before anything reads it.
extern std::string ProgramDir;  // always ends with "/"
extern const std::string DataFileName;    // "Scaddata.dat"
extern const std::string ExportFileName;  // "ScadLst.html"
