// Dated backups of the data file in the recovery folder: exact copies, never
// over an earlier one, rotated per program folder, and nothing half-written
// when the folder refuses them.
#include "data/register_backup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/recovery_copy.h"
#include "file_bytes.h"
#include "platform/files/error.h"
#include "platform/regional/regional_settings.h"
#include "without_root_powers.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets a fresh temporary root with a program folder inside it, and points XDG_DATA_HOME
// and HOME under that root so backups land in root/data/Scadenzario/. The local clock is pinned to
// 11 December 2026 13:45:07, so the first backup's name is predictable, e.g. prefix +
// "20261211-134507.dat".
class RegisterBackup : public ::testing::Test {
protected:
    RegisterBackup()
    {
        char tmpl[] = "/tmp/register_backup_test.XXXXXX";
        root = std::string(::mkdtemp(tmpl)) + "/";
        folder = root + "program/";
        data = folder + "Scaddata.dat";
        fs::create_directories(folder);
        ::setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);
        ::setenv("HOME", (root + "home").c_str(), 1);
        backups = root + "data/Scadenzario/";
        // Backups of this program folder share this prefix, built from ProgramDirTag. The rotation
        // test relies on it to tell this folder's backups from another folder's.
        prefix = "Scaddata-backup-" + ProgramDirTag(folder) + "-";
        platform::pinLocalNow(platform::LocalDateTime{2026, 12, 11, 13, 45, 7});
    }
    ~RegisterBackup() override
    {
        platform::pinLocalNow(std::nullopt);
        std::error_code ec;
        // Owner rights are restored before removal so remove_all can still empty a backups folder
        // that a test left read-only. The error_code overloads keep teardown quiet when no backups
        // folder was ever made.
        fs::permissions(backups, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }

    // Lists the backups folder sorted by name, so comparisons do not depend on directory order. A
    // missing folder gives an empty list through the error_code overload.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(backups, ec)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string root, folder, data, backups, prefix;
};

TEST_F(RegisterBackup, keepsNothingWithoutADataFileOrForOneThatIsNotARegularFile)
{
    EXPECT_EQ(KeepRegisterBackup(data, folder), "");
    fs::create_directory(data);
    EXPECT_EQ(KeepRegisterBackup(data, folder), "");
    fs::remove(data);
    // Opening a FIFO for reading blocks until a writer appears, so a KeepRegisterBackup that
    // opened it would hang this test rather than fail it.
    ASSERT_EQ(::mkfifo(data.c_str(), 0600), 0);
    EXPECT_EQ(KeepRegisterBackup(data, folder), "") << "a FIFO is never opened for a wait";
    EXPECT_THAT(files(), IsEmpty());
}

TEST_F(RegisterBackup, copiesTheFileByteForByteNeverOverAnEarlierBackup)
{
    // The content holds CR LF, a byte above 0x7F and an embedded NUL, so a text-mode or C-string
    // copy would not match byte for byte. The NUL is appended on its own because a string literal
    // would end there.
    const std::string first = std::string("d_scadenza\tdescrizione\r\n01/01/2030\tprima \xe8\r\n") + '\0' + "coda";
    writeBytes(data, first);
    const std::string a = KeepRegisterBackup(data, folder);
    EXPECT_EQ(a, backups + prefix + "20261211-134507.dat");
    writeBytes(data, "seconda");
    // The clock is still pinned to the same second, so this backup gets a "-2" suffix instead of
    // replacing the first one.
    const std::string b = KeepRegisterBackup(data, folder);
    EXPECT_EQ(b, backups + prefix + "20261211-134507-2.dat");
    EXPECT_EQ(readBytes(a), first);
    EXPECT_EQ(readBytes(b), "seconda");
    EXPECT_EQ(readBytes(data), "seconda") << "the data file itself is untouched";
}

TEST_F(RegisterBackup, rotatesOnlyThisProgramFoldersBackups)
{
    writeBytes(data, "registro");
    fs::create_directories(backups);
    // Twelve runs on one old day, another folder's backups, files that only look alike.
    for (int i = 0; i < 12; ++i) writeBytes(backups + prefix + "20260101-0900" + (i < 10 ? "0" : "") + std::to_string(i) + ".dat", "x");
    const std::string other = "Scaddata-backup-" + ProgramDirTag("/altro/") + "-20200101-000000.dat";
    // None of these matches this folder's exact backup pattern: another folder's tag, a .tmp
    // suffix, a dashed date, and the recovery copy. Rotation must leave them all.
    const std::vector<std::string> strangers = {other, prefix + "20200101-000000.dat.tmp", prefix + "2020-01-01.dat",
                                                "Scaddata-recupero-" + ProgramDirTag(folder) + ".dat"};
    for (const std::string& s : strangers) writeBytes(backups + s, "y");

    KeepRegisterBackup(data, folder);

    std::vector<std::string> expected = strangers;
    // Twelve old backups plus the new one make thirteen. Ten stay, so the three oldest (i = 0, 1,
    // 2) are removed and i = 3 to 11 remain.
    for (int i = 3; i < 12; ++i) expected.push_back(prefix + "20260101-0900" + (i < 10 ? "0" : "") + std::to_string(i) + ".dat");
    expected.push_back(prefix + "20261211-134507.dat");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files(), expected) << "the new one and the nine newest stay; day 0101 is older than thirty days";
}

TEST_F(RegisterBackup, throwsAndLeavesNothingWhenTheFolderRefusesTheBackup)
{
    writeBytes(data, "registro");
    fs::create_directories(backups);
    writeBytes(backups + prefix + "20261210-090000.dat", "ieri");
    ::chmod(backups.c_str(), 0500);
    {
        // Held only around the call, because root ignores the folder's permission bits and the
        // write would succeed.
        WithoutRootPowers plain;
        EXPECT_THROW(KeepRegisterBackup(data, folder), platform::Error);
    }
    ::chmod(backups.c_str(), 0700);
    // Write rights come back first so that files() lists the folder as it was left.
    EXPECT_THAT(files(), ElementsAre(prefix + "20261210-090000.dat")) << "no temporary file, the old backup kept";
}

} // namespace
