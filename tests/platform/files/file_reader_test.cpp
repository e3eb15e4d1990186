/*
 * Tests readWholeFile and openToRead, which open a path and read it up to a byte limit. They
 * return either the bytes or a FileError with a fault kind and a message. Also tests
 * unreadFileMessage, which turns such an error into a sentence naming the file. Each test runs in
 * a fresh temporary directory made by SetUp and removed by TearDown. Cases cover regular files,
 * links, directories, FIFOs, devices, a file growing while read, and an unreadable file.
 */
#include "platform/files/file_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "without_root_powers.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class FileReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dirTemplate[] = "/tmp/file_reader_test.XXXXXX";
        // mkdtemp fills in the XXXXXX in place, so the buffer then holds the created path; the
        // trailing slash lets file names be appended directly.
        ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
        dir = dirTemplate;
        dir += '/';
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code form keeps a failed cleanup from throwing in TearDown.
        fs::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is flushed and closed at the end of this statement, before the path
        // is used.
        std::ofstream(dir + name, std::ios::binary) << bytes;
        return dir + name;
    }

    std::string dir;
};

TEST_F(FileReaderTest, readsARegularFileOrSaysWhyNot)
{
    write("ten.txt", "0123456789");
    fs::create_directory(dir + "folder");
    ASSERT_EQ(::mkfifo((dir + "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir + "zero");
    fs::create_symlink(dir + "fifo", dir + "to_fifo");
    fs::create_symlink(dir + "gone", dir + "dangling");
    fs::create_symlink(dir + "ten.txt", dir + "to_ten");
    struct Case {
        const char* name;
        std::uint64_t limit;
        FileFault fault;  // Stopped: read whole
        std::string reason;
    } const cases[] = {
        {"ten.txt", 10, FileFault::Stopped, "0123456789"},
        {"to_ten", 1 << 20, FileFault::Stopped, "0123456789"},
        {"ten.txt", 9, FileFault::TooLarge, "supera i 9 byte, il massimo per un file di questo tipo"},
        {"missing", 10, FileFault::Open, "No such file or directory"},
        {"folder", 10, FileFault::Open, "Is a directory"},
        // Opened the ordinary way, a FIFO would hold the caller until
        // someone wrote to it, and /dev/zero would never end.
        {"fifo", 10, FileFault::NotRegular, "è una FIFO (pipe con nome)"},
        {"to_fifo", 10, FileFault::NotRegular, "è un collegamento a \"" + dir + "fifo\", che è una FIFO (pipe con nome)"},
        {"zero", 1u << 30, FileFault::NotRegular, "è un collegamento a \"/dev/zero\", che è un dispositivo a caratteri"},
        {"dangling", 10, FileFault::NotRegular, "è un collegamento a \"" + dir + "gone\", che non esiste"},
    };
    ::alarm(20);  // a read that blocks ends the test rather than hanging it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Links to a regular file are followed, but links to a FIFO, a device or nothing fail with
        // NotRegular, and the message names the link's target.
        const FileResult<std::string> read = readWholeFile(dir + c.name, c.limit);
        if (c.fault == FileFault::Stopped) {
            ASSERT_TRUE(read.ok()) << read.error().message;
            EXPECT_EQ(read.value(), c.reason);
            continue;
        }
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().fault, c.fault);
        EXPECT_EQ(read.error().message, c.reason);
        EXPECT_EQ(read.error().line, 0);
    }
    ::alarm(0);
}

TEST_F(FileReaderTest, aFileThatGrowsPastItsLimitWhileReadIsRefused)
{
    // The system's files say size 0 and then give more: the limit holds on
    // the bytes read, not on the size first seen.
    const FileResult<std::string> status = readWholeFile("/proc/self/status", 16);
    // The 16-byte limit is exceeded only as bytes are read, since the size seen before reading is
    // 0.
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().fault, FileFault::TooLarge);
    const FileResult<std::string> whole = readWholeFile("/proc/self/status", 1 << 20);
    ASSERT_TRUE(whole.ok()) << whole.error().message;
    EXPECT_NE(whole.value().find("Name:"), std::string::npos);
}

TEST_F(FileReaderTest, theFileIsNotHandedToProgramsStartedLater)
{
    const std::string path = write("a.txt", "abc");
    FileResult<ReadableFile> opened = openToRead(path, 10);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.value().size(), 3u);
    bool found = false;
    // Searches the process's open descriptors for the one pointing at the file, so its flags can
    // be checked.
    for (int fd = 3; fd < 1024; ++fd) {
        char link[64], target[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(link, target, sizeof target - 1);
        if (n <= 0 || std::string(target, static_cast<std::size_t>(n)) != path) continue;
        found = true;
        const int flags = ::fcntl(fd, F_GETFD);
        // FD_CLOEXEC keeps the descriptor from passing to programs started through exec.
        EXPECT_TRUE(flags & FD_CLOEXEC);
        EXPECT_FALSE(::fcntl(fd, F_GETFL) & O_NONBLOCK) << "read as any file once open";
    }
    EXPECT_TRUE(found);
    char bytes[4] = {};
    // read gives the number of bytes read, then 0 at the end of the file.
    EXPECT_EQ(opened.value().read(bytes, sizeof bytes), 3);
    EXPECT_EQ(opened.value().read(bytes, sizeof bytes), 0);
}

TEST_F(FileReaderTest, anUnreadableFileSaysPermissionDenied)
{
    // Root would read the file despite mode 0, so the test runs without root powers.
    const WithoutRootPowers plain;
    const std::string path = write("secret.flt", "x");
    ::chmod(path.c_str(), 0);
    const FileResult<std::string> read = readWholeFile(path, 10);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().fault, FileFault::Open);
    EXPECT_EQ(read.error().message, "Permission denied");
}

TEST(FileReaderMessage, namesTheKindOfFileAndTheFileOnce)
{
    struct Case {
        FileError error;
        const char* message;
    } const cases[] = {
        {{"è una FIFO (pipe con nome)", 0, FileFault::NotRegular},
         "Il file dei filtri \"a.flt\" è una FIFO (pipe con nome): non viene letto."},
        {{"supera i 4 MB, il massimo per un file di questo tipo", 0, FileFault::TooLarge},
         "Il file dei filtri \"a.flt\" supera i 4 MB, il massimo per un file di questo tipo: non viene letto."},
        {{"No such file or directory", 0, FileFault::Open},
         "Impossibile leggere il file dei filtri \"a.flt\": No such file or directory."},
        {{"Input/output error", 0, FileFault::Stopped},
         "Impossibile leggere il file dei filtri \"a.flt\": Input/output error."},
    };
    // NotRegular and TooLarge faults start with the capitalised file kind and name; Open and
    // Stopped faults use another form, with the reason after a colon.
    for (const Case& c : cases) EXPECT_EQ(unreadFileMessage("il file dei filtri", "a.flt", c.error), c.message);
    // Sizes use binary units: 4 << 20 is 4194304 bytes, shown as "4 MB".
    EXPECT_EQ(byteSizeText(4u << 20), "4 MB");
    EXPECT_EQ(byteSizeText(std::uint64_t(2) << 30), "2 GB");
}

} // namespace
} // namespace platform
