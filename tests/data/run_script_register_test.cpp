// The register of a tools/run.sh copy, as the package's program finds it:
// offered only where it would otherwise start empty, only the user's own
// file, and copied without ever touching it or a register already there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/recovery_copy.h"
#include "data/run_script_register.h"
#include "file_bytes.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder under /tmp holding a home with Scadenzario/Scaddata.dat, and HOME
// and XDG_DATA_HOME point into that folder until TearDown puts back the runner's values.
class RunScriptRegister : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the six X's in place, so pattern then names the folder it made; on
        // failure it returns nullptr and the ASSERT ends SetUp.
        char pattern[] = "/tmp/run_script_register_test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        home = root + "/home";
        fs::create_directories(home + "/Scadenzario");
        // Saved before setenv overwrites them.
        saved(oldHome, "HOME");
        saved(oldData, "XDG_DATA_HOME");
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        dataFolder = RecoveryFolder();
        // The data folder follows XDG_DATA_HOME, so this guards that every test below writes only
        // inside the scratch folder.
        ASSERT_EQ(dataFolder, root + "/data/Scadenzario/");
        old = home + "/Scadenzario/Scaddata.dat";
        writeBytes(old, "il registro della copia\r\n");
    }
    void TearDown() override
    {
        restore(oldHome, "HOME");
        restore(oldData, "XDG_DATA_HOME");
        fs::remove_all(root);
    }
    static void saved(std::string& into, const char* name)
    {
        const char* value = std::getenv(name);
        // "\x01" marks a variable that was not set at all, so restore unsets it instead of setting
        // it to some value.
        into = value ? value : "\x01";
    }
    static void restore(const std::string& value, const char* name)
    {
        if (value == "\x01")
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    }

    std::string root, home, dataFolder, old, oldHome, oldData;
};

TEST_F(RunScriptRegister, IsOfferedOnlyWhereTheProgramWouldStartEmpty)
{
    // The data folder holds neither Scaddata.dat nor Scaddata.pg yet, so the copy's register under
    // home is offered.
    EXPECT_EQ(RunScriptRegisterFor(dataFolder), old);
    EXPECT_EQ(RunScriptRegisterFor(home + "/Scadenzario/"), std::nullopt) << "the copy's own folder";
    EXPECT_EQ(RunScriptRegisterFor(root + "/another-program-folder/"), std::nullopt)
        << "a program folder of its own keeps a register of its own";
    // Either file alone counts as a register already there; each is removed again so the next case
    // starts empty.
    for (const char* present : {"Scaddata.dat", "Scaddata.pg"}) {
        SCOPED_TRACE(present);
        writeBytes(dataFolder + present, "x");
        EXPECT_EQ(RunScriptRegisterFor(dataFolder), std::nullopt);
        fs::remove(dataFolder + present);
    }
    // Not the user's own file: a link (another user's could lead anywhere).
    fs::rename(old, root + "/elsewhere.dat");
    // The link leads to a regular file with the same bytes, yet it is refused.
    fs::create_symlink(root + "/elsewhere.dat", old);
    EXPECT_EQ(RunScriptRegisterFor(dataFolder), std::nullopt);
}

TEST_F(RunScriptRegister, IsCopiedNeverMovedAndNeverOverAnotherRegister)
{
    // An empty result means the copy was made; any other text is a refusal, which the second call
    // relies on.
    EXPECT_EQ(CopyRegisterInto(old, dataFolder), "");
    EXPECT_EQ(readBytes(dataFolder + "Scaddata.dat"), "il registro della copia\r\n");
    EXPECT_EQ(readBytes(old), "il registro della copia\r\n");
    struct stat st{};
    ASSERT_EQ(::stat((dataFolder + "Scaddata.dat").c_str(), &st), 0);
    // The copy is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A register that appeared meanwhile is kept.
    writeBytes(dataFolder + "Scaddata.dat", "nuovo");
    EXPECT_NE(CopyRegisterInto(old, dataFolder), "");
    EXPECT_EQ(readBytes(dataFolder + "Scaddata.dat"), "nuovo");
}

} // namespace
