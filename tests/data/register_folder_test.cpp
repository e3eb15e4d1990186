#include "data/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "file_bytes.h"
#include "without_root_powers.h"

// Where the register lives: beside the executable, as always, where the user
// may write or a register already lies; in the user's data folder for a
// program installed among the system's programs or in a folder the user
// cannot write.

namespace {

namespace fs = std::filesystem;

struct FolderCase {
    const char* name;
    // Makes the program folder under `base` (or names a system one); returns it.
    std::function<std::string(const std::string& base)> make;
    bool inDataFolder;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

std::string madeFolder(const std::string& base, mode_t mode, bool withRegister)
{
    const std::string folder = base + "program/";
    fs::create_directory(folder);
    if (withRegister) writeBytes(folder + "Scaddata.dat", "d_scadenza\r\n");
    ::chmod(folder.c_str(), mode);
    return folder;
}

const FolderCase kCases[] = {
    {"writable", [](const std::string& b) { return madeFolder(b, 0700, false); }, false},
    {"writable with a register", [](const std::string& b) { return madeFolder(b, 0700, true); }, false},
    {"read-only with a register", [](const std::string& b) { return madeFolder(b, 0555, true); }, false},
    {"read-only without a register", [](const std::string& b) { return madeFolder(b, 0555, false); }, true},
    {"the system's programs", [](const std::string&) { return std::string("/usr/bin/"); }, true},
    {"the system's local programs", [](const std::string&) { return std::string("/usr/local/bin/"); }, true},
};

class RegisterFolderTest : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/register_folder_test.XXXXXX";
        base = std::string(::mkdtemp(tmpl)) + "/";
        ::setenv("XDG_DATA_HOME", (base + "data").c_str(), 1);
    }
    void TearDown() override
    {
        ::chmod((base + "program").c_str(), 0700);
        std::error_code ec;
        fs::remove_all(base, ec);
        ::unsetenv("XDG_DATA_HOME");
    }
    std::string base;
};

TEST_P(RegisterFolderTest, choosesTheProgramFolderOrTheUsersDataFolder)
{
    const std::string program = GetParam().make(base);
    std::string chosen;
    {
        // Root writes anywhere; the user this is for does not.
        const WithoutRootPowers plain;
        chosen = RegisterFolder(program);
    }
    if (GetParam().inDataFolder) {
        EXPECT_EQ(chosen, base + "data/Scadenzario/");
        struct stat st{};
        ASSERT_EQ(::stat(chosen.c_str(), &st), 0) << "created on first start";
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "the register is the user's alone";
    } else {
        EXPECT_EQ(chosen, program);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, RegisterFolderTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST(RegisterFolder, staysBesideTheProgramWhenTheUserHasNoWritableDataFolder)
{
    // The data folder's own check asks with the real user's powers.
    if (::getuid() == 0) GTEST_SKIP() << "root may write any folder: run as an ordinary user";
    char tmpl[] = "/tmp/register_folder_test.XXXXXX";
    const std::string base = std::string(::mkdtemp(tmpl)) + "/";
    const std::string program = madeFolder(base, 0555, false);
    const std::string closed = base + "closed/";
    fs::create_directory(closed);
    ::chmod(closed.c_str(), 0500);
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_DATA_HOME", closed.c_str(), 1);
    ::setenv("HOME", closed.c_str(), 1);
    std::string chosen;
    {
        const WithoutRootPowers plain;
        chosen = RegisterFolder(program);
    }
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", home.c_str(), 1);
    ::chmod(closed.c_str(), 0700);
    ::chmod(program.c_str(), 0700);
    std::error_code ec;
    fs::remove_all(base, ec);
    // Then the end of the run says, as before, where the register went.
    EXPECT_EQ(chosen, program);
}

} // namespace
