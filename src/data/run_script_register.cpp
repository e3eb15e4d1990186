#include "data/run_script_register.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "data/data_file.h"
#include "data/server/pg_shared_register.h"
#include "data/program_files.h"
#include "data/recovery_copy.h"
#include "platform/files/file_identity.h"
#include "platform/files/file_reader.h"
#include "platform/files/replacing_file.h"

namespace {

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

} // namespace

std::optional<std::string> RunScriptRegisterFor(const std::string& registerFolder)
{
    const std::string home = homeFolder();
    if (home.empty()) return std::nullopt;
    const std::string folder = home + (home.back() == '/' ? "" : "/") + "Scadenzario/";
    // Only a program that keeps its register in the user's data folder (the
    // package's); two copies in folders of their own keep a register each.
    if (folder == registerFolder || registerFolder != RecoveryFolder()) return std::nullopt;
    struct stat st{};
    // A register here already (or a name taken by anything else), or one on a server: none to offer.
    for (const std::string* name : {&DataFileName, &SharedRegisterFileName})
        if (::lstat((registerFolder + *name).c_str(), &st) == 0 || errno != ENOENT) return std::nullopt;
    const std::string path = folder + DataFileName;
    // The user's own file only: another user's link would lead to any file.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
    return path;
}

std::string CopyRegisterInto(const std::string& source, const std::string& registerFolder)
{
    const platform::FileResult<std::string> bytes = platform::readWholeFile(source, kMaxDataFileBytes);
    if (!bytes.ok()) return bytes.error().message;
    try {
        // Expected: no file at all, so that one made meanwhile is kept.
        platform::ReplacingFile copy(registerFolder + DataFileName, {}, platform::ExpectedFile{true, std::nullopt});
        copy.write(bytes.value());
        copy.commit();
    } catch (const platform::Error& e) {
        return e.what();
    }
    return {};
}
