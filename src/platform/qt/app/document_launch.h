#pragma once
// Opening a document of the program folder with the desktop's default
// program for its type.
#include <string>

// Hands `file` (a bare file name, relative to `directory`) to the desktop
// opener `xdg-open`, started detached with `directory` as its working
// folder; returns at once and reports nothing, also when the desktop has no
// opener or no program for the file's type.
//
// No length limit applies: every string is passed whole. A program folder
// deeper than 128 characters is an ordinary folder on this desktop, and a
// shortened path would name some other folder or none.
//
// The desktop's opener takes the file alone: `parameters` (every caller
// passes "") is not handed on, and `showCommand` (how the opened window
// should appear) is left to the program the desktop chooses.
void ApriDocumento(const std::string& file, const std::string& parameters,
                   const std::string& directory, int showCommand);
