/*
 * Turns the import part of StartOptions into ImportOptions, checking how the import options
 * combine, and runs the import without a window into the register folder beside the executable.
 */
#include "app/import_run.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

#include "data/program_files.h"
#include "input/register/own_company.h"
#include "input/register/unattended_import.h"
#include "platform/qt/app/regional_from_locale.h"

namespace {

// Relative paths are joined to the current folder so they still name the same files when used from
// elsewhere; an empty or absolute path is kept, and so is a relative one when getcwd fails.
std::string absolutePath(const std::string& path)
{
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

} // namespace

ImportOptions ReadImportOptions(const StartOptions& start)
{
    ImportOptions options;
    options.withoutWindow = start.withoutWindow;
    for (const std::string& path : start.imports) options.paths.push_back(absolutePath(path));
    // The VAT id is checked first, so an invalid one is reported even when the other options also
    // disagree.
    if (start.vatId) {
        options.companyId = scad::invoice::NormalCompanyId(*start.vatId);
        if (!options.companyId) {
            options.error = "--partita-iva vuole la partita IVA o il codice fiscale dell'azienda, come "
                            "IT01234567890 (\"" + *start.vatId + "\")";
            return options;
        }
    }
    // The menu's entry passes the files it was given, none when started from the menu.
    if (start.importing && options.paths.empty() && options.withoutWindow)
        options.error = "--importa vuole uno o più file, cartelle o archivi ZIP di fatture elettroniche";
    else if (!start.importing && (options.withoutWindow || options.companyId))
        options.error = std::string(options.withoutWindow ? "--senza-finestra" : "--partita-iva") + " vale solo con --importa";
    return options;
}

int RunImportWithoutWindow(const ImportOptions& options)
{
    platform::qt::installRegionalFromSystem();
    return scad::invoice::ImportWithoutWindow({options.paths, options.companyId}, RegisterFolder(ExecutableFolder()),
                                              stdout, stderr);
}
