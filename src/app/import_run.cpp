#include "app/import_run.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "data/program_files.h"
#include "input/register/own_company.h"
#include "input/register/unattended_import.h"
#include "platform/qt/app/regional_from_locale.h"

namespace {

std::string absolutePath(const std::string& path)
{
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

} // namespace

ImportOptions ReadImportOptions(int argc, char** argv)
{
    ImportOptions options;
    bool importing = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--importa") {
            importing = true;
            // Every argument up to the next option is a path ("./--x" for a
            // file whose name starts so).
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                options.paths.push_back(absolutePath(argv[++i]));
        } else if (arg == "--senza-finestra") {
            options.withoutWindow = true;
        } else if (arg == "--partita-iva" || arg.rfind("--partita-iva=", 0) == 0) {
            std::string value;
            if (arg.size() > 13) {
                value = arg.substr(14);
            } else if (i + 1 < argc) {
                value = argv[++i];
            }
            options.companyId = scad::invoice::NormalCompanyId(value);
            if (!options.companyId) {
                options.error = "--partita-iva vuole la partita IVA o il codice fiscale dell'azienda, come "
                                "IT01234567890 (\"" + value + "\")";
                return options;
            }
        }
    }
    // The menu's entry passes the files it was given, none when started from the menu.
    if (importing && options.paths.empty() && options.withoutWindow)
        options.error = "--importa vuole uno o più file, cartelle o archivi ZIP di fatture elettroniche";
    else if (!importing && (options.withoutWindow || options.companyId))
        options.error = std::string(options.withoutWindow ? "--senza-finestra" : "--partita-iva") + " vale solo con --importa";
    return options;
}

int RunImportWithoutWindow(const ImportOptions& options)
{
    platform::qt::installRegionalFromSystem();
    return scad::invoice::ImportWithoutWindow({options.paths, options.companyId}, RegisterFolder(ExecutableFolder()),
                                              stdout, stderr);
}
