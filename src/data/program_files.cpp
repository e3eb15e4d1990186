#include "data/program_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/recovery_copy.h"

std::string ProgramDir = "/";
const std::string DataFileName = "Scaddata.dat";
const std::string ExportFileName = "ScadLst.html";

namespace {

// Where an installed package puts the program: shared by every user, never
// a register's place, even for root, whom the folder's modes do not stop.
bool systemProgramFolder(const std::string& folder)
{
    for (const char* system : {"/usr/bin/", "/bin/", "/usr/local/bin/", "/usr/games/", "/usr/local/games/"})
        if (folder == system) return true;
    return false;
}

} // namespace

std::string ExecutableFolder()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    const std::string path = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("/") : path.substr(0, slash + 1);
}

std::string RegisterFolder(const std::string& programFolder)
{
    bool own = !systemProgramFolder(programFolder);
    // Asked as the files are opened: with the effective user and powers.
    if (own && ::faccessat(AT_FDCWD, programFolder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        struct stat st{};
        own = ::lstat((programFolder + DataFileName).c_str(), &st) == 0;
    }
    if (own) return programFolder;
    const std::string data = RecoveryFolder();
    return data.empty() ? programFolder : data;
}
