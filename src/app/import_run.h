#pragma once
// The import of electronic invoices from the command line:
//   scadenzario --importa PATH... [--partita-iva ID] [--senza-finestra]
// PATH: invoice files (.xml, .xml.p7m), folders, ZIP archives, mixed. With
// a window the import window shows them over the main window (a copy
// already running takes them); without, they are entered at once and told
// on standard output.
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

struct ImportOptions {
    std::vector<std::string> paths;        // --importa, made absolute
    bool withoutWindow = false;            // --senza-finestra
    std::optional<std::string> companyId;  // --partita-iva, normalised
    std::string error;                     // not empty: the line is wrong, say so and end with 2
};
ImportOptions ReadImportOptions(const StartOptions& start);

// The whole run without a window; returns the exit status.
int RunImportWithoutWindow(const ImportOptions& options);
