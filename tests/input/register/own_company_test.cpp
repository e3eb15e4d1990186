// The company the register is kept for, remembered beside the data file.
#include "input/register/own_company.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file_bytes.h"

namespace {

using scad::invoice::NormalCompanyId;

// Accepted forms are normalised: spaces go, letters are upper-cased, and eleven bare digits gain
// "IT". Refused are empty text, a bare prefix, punctuation, bytes outside ASCII, and "IT" followed
// by thirty-one digits.
TEST(OwnCompany, anIdIsReadAsUsersWriteIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"IT01234567890", "IT01234567890"},
        {"it 0123456 7890", "IT01234567890"},
        {"01234567890", "IT01234567890"},          // eleven digits: an Italian VAT number
        {"RSSMRA80A01H501U", "RSSMRA80A01H501U"},  // a fiscal code
        {"rssmra80a01h501u", "RSSMRA80A01H501U"},
        {"DE123456789", "DE123456789"},
        {"", nullptr},
        {"IT", nullptr},
        {"IT0123-456", nullptr},
        {"IT01234567890;DROP", nullptr},
        {"IT\xC3\xA9" "01234567890", nullptr},
        {"IT0123456789012345678901234567890", nullptr},
    };
    // A null `want` means the text must be refused, giving an empty optional.
    for (const auto& [text, want] : cases) {
        const auto id = NormalCompanyId(text);
        if (want)
            EXPECT_EQ(id, std::optional<std::string>(want)) << text;
        else
            EXPECT_FALSE(id) << text;
    }
}

TEST(OwnCompany, isRememberedBesideTheRegisterForItsUserAlone)
{
    // The process id in the folder name keeps concurrent runs apart.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("own_company_" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(dir);
    EXPECT_FALSE(scad::invoice::ReadOwnCompany(dir).id) << "nothing remembered yet";
    EXPECT_EQ(scad::invoice::WriteOwnCompany(dir, "IT01234567890"), "");
    const std::string path = dir + scad::invoice::OwnCompanyFileName;
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the owner may read or write the remembered company.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(scad::invoice::ReadOwnCompany(dir).id, std::optional<std::string>("IT01234567890"));

    // Something else in its place is not taken for the company.
    writeBytes(path, std::string(4096, 'A'));
    // A 4096-byte file is not a company id. Reading it gives no id and reports an error rather
    // than failing silently.
    const auto large = scad::invoice::ReadOwnCompany(dir);
    EXPECT_FALSE(large.id);
    EXPECT_NE(large.error, "");
    std::filesystem::remove(path);
    // A link to another file in the data file's place must not yield an id.
    std::filesystem::create_symlink("/etc/hostname", path);
    EXPECT_FALSE(scad::invoice::ReadOwnCompany(dir).id);
    std::filesystem::remove_all(dir);
}

} // namespace
