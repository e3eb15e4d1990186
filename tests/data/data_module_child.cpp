// The program data_module_test copies into a folder of its own and runs: the
// data module finds its folder from the running executable. It creates and
// destroys one data module and notes what it saw in the log named by
// SCAD_DM1_CHILD_LOG; with SCAD_DM1_CHILD_PLAIN it runs without root's powers.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "data/data_module.h"
#include "data/program_files.h"
#include "platform/regional/regional_settings.h"
#include "without_root_powers.h"

int main()
{
    const char* log = std::getenv("SCAD_DM1_CHILD_LOG");
    if (!log) {
        std::fprintf(stderr, "runs only as the copy started by data_module_test\n");
        return 2;
    }
    std::optional<WithoutRootPowers> plain;
    if (std::getenv("SCAD_DM1_CHILD_PLAIN")) plain.emplace();
    platform::setCurrentRegional(platform::RegionalSettings::italian());
    platform::pinLocalNow(platform::LocalDateTime{2026, 12, 11, 13, 45, 7});
    std::ofstream out(log, std::ios::app);
    {
        TDM1 dm([&](const std::string& message) { out << "error: " << message << "\n"; });
        out << "folder: " << ProgramDir << "\n";
        out << "rows: " << dm.ScadData.recordCount() << "\n";
        out << "current: " << dm.ScadData.currentPosition() << "\n";
        out << "DM1: " << (DM1 == &dm ? "this" : "other") << "\n";
        // SCAD_DM1_CHILD_PAUSE=<file>: the run goes on until <file> exists,
        // so that the test may change the folder while the register is open;
        // <file>.ready says the register has been read.
        if (const char* pause = std::getenv("SCAD_DM1_CHILD_PAUSE")) {
            std::ofstream(std::string(pause) + ".ready") << "ready\n";
            for (int i = 0; i < 3000 && ::access(pause, F_OK) != 0; ++i) ::usleep(10000);
        }
    }
    out << "DM1 after: " << (DM1 == nullptr ? "none" : "left") << "\n";
    return 0;
}
