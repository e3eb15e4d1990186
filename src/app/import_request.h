#pragma once
// The import with its window, over the main window: for the files of the
// command line, of a second start ("Apri con" from the file manager), or
// dropped on the main window. The first import asks which party is the
// company and remembers it beside the register.
#include <optional>
#include <string>
#include <vector>

// Reads `paths` and shows the import window once the main window is free
// (no other box open over it); "Conferma" enters the entries into the
// register. `companyId` (--partita-iva) overrides what is remembered.
void ShowImport(const std::vector<std::string>& paths, const std::optional<std::string>& companyId = {});
