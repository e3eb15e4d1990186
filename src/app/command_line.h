#pragma once
// The program's command line, read before anything touches the display:
// one table of options (src/app/command_line.cpp), from which both the
// reading and the usage text of --help come, so that an option is added by
// adding its row. Qt's own options (-platform, -style, -session...) pass
// on to the application object untouched.
#include <optional>
#include <string>
#include <vector>

#include "platform/regional/regional_settings.h"

// What the command line asks for.
struct StartOptions {
    bool help = false;                       // --help, -h
    bool version = false;                    // --version
    std::optional<std::string> exportTo;     // --esporta FILE
    bool reminder = false;                   // --promemoria
    int days = 7;                            // --giorni N
    std::optional<platform::Date> dueUntil;  // --filtro-promemoria yyyy-mm-dd
    bool importing = false;                  // --importa given, with or without paths
    std::vector<std::string> imports;        // --importa PATH... (none: the menu's entry given no file)
    bool withoutWindow = false;              // --senza-finestra
    std::optional<std::string> vatId;        // --partita-iva ID
    std::string error;                       // not empty: the line is wrong, say so (one line) and end with 2
};
StartOptions ReadStartOptions(int argc, char** argv);

// The text --help prints on standard output (Italian, ends with a line break).
std::string UsageText();
