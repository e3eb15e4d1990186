// Files that editors, copies and accidents leave where the register should
// be, each a row run through the real program: it starts (a box says what
// it found), ends on SIGTERM as the desktop ends it, and nothing is lost:
// the original is still the data file or lies byte for byte beside it, and
// what the run held and could not put in the data file is in the recovery
// copy. Devices and FIFOs are made in the test's own folder.
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <functional>

#include "fault_program_run.h"
#include "platform/text/cp1252.h"

namespace {

using namespace fault;

const std::string kOriginal = canonicalRegister(4);

// The lines of kOriginal up to and including row `rows`.
std::string firstRows(int rows)
{
    std::size_t end = 0;
    for (int line = 0; line <= rows; ++line) end = kOriginal.find("\r\n", end) + 2;
    return kOriginal.substr(0, end);
}

struct OddFile {
    const char* name;
    // Puts the odd file in place; returns why the row cannot run here ("" when it can).
    std::function<std::string(ProgramFolder&, std::vector<std::string>& prefix)> setUp;
    // The data file's bytes afterwards; nullptr: the same node as before, untouched.
    std::function<std::string()> dataFileAfter;
    bool copyBeside;    // the original kept as Scaddata.dat.bak-...
    bool recoveryCopy;  // the register of the run in the recovery copy
};

std::string put(ProgramFolder& f, const std::string& bytes)
{
    f.install();
    writeBytes(f.dataFile(), bytes);
    return "";
}

std::string utf16(const std::string& text)
{
    std::string out = "\xFF\xFE";
    for (const char c : text) out += std::string{c, '\0'};
    return out;
}

const OddFile kOddFiles[] = {
    {"nul_byte_in_a_row",
     [](ProgramFolder& f, auto&) {
         std::string bytes = kOriginal;
         bytes[firstRows(2).size() + 5] = '\0';
         return put(f, bytes);
     },
     [] { return firstRows(2); }, true, false},
    {"utf16", [](ProgramFolder& f, auto&) { return put(f, utf16(kOriginal)); }, [] { return kHeader; }, true, false},
    {"header_line_deleted", [](ProgramFolder& f, auto&) { return put(f, kOriginal.substr(kHeader.size())); },
     [] { return kHeader; }, true, false},
    {"no_due_date_column",
     [](ProgramFolder& f, auto&) { return put(f, "scadenza" + kOriginal.substr(kHeader.find('\t'))); },
     [] { return kHeader; }, true, false},
    {"header_names_with_trailing_blanks",
     [](ProgramFolder& f, auto&) {
         std::string header = kHeader;
         for (std::size_t at = 0; (at = header.find('\t', at)) != std::string::npos; at += 2) header.insert(at, " ");
         return put(f, header + kOriginal.substr(kHeader.size()));
     },
     [] { return kOriginal; }, false, false},
    {"utf8_with_byte_order_mark",
     [](ProgramFolder& f, auto&) { return put(f, "\xEF\xBB\xBF" + platform::cp1252ToUtf8(kOriginal)); },
     [] { return kOriginal; }, false, false},
    {"ten_megabyte_date_cell",
     [](ProgramFolder& f, auto&) {
         return put(f, firstRows(2) + std::string(10 << 20, '7') + "\tx\r\n" + kOriginal.substr(firstRows(2).size()));
     },
     [] { return firstRows(2); }, true, false},
    {"unreadable",
     [](ProgramFolder& f, std::vector<std::string>& prefix) -> std::string {
         prefix = unprivileged();
         if (prefix.empty()) return "cannot run as an unprivileged user here";
         put(f, kOriginal);
         ::chmod(f.dataFile().c_str(), 0200);
         giveToNobody(f.data);
         giveToNobody(f.home);
         return "";
     },
     nullptr, false, true},
    {"fifo",
     [](ProgramFolder& f, auto&) {
         f.install();
         return ::mkfifo(f.dataFile().c_str(), 0644) == 0 ? "" : "mkfifo failed";
     },
     nullptr, false, true},
    {"link_to_a_character_device",
     [](ProgramFolder& f, auto&) -> std::string {
         f.install();
         // A null device of our own when we may make one; as a plain user
         // the machine's own is safe, nothing of ours can replace it.
         std::string device = f.root() + "/null";
         if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) device = "/dev/null";
         return ::symlink(device.c_str(), f.dataFile().c_str()) == 0 ? "" : "symlink failed";
     },
     nullptr, false, true},
    {"link_to_nothing",
     [](ProgramFolder& f, auto&) -> std::string {
         f.install();
         return ::symlink((f.root() + "/gone.dat").c_str(), f.dataFile().c_str()) == 0 ? "" : "symlink failed";
     },
     nullptr, false, true},
};

class OddDataFile : public ::testing::TestWithParam<OddFile> {
protected:
    void TearDown() override { ::chmod(folder.dataFile().c_str(), 0644); }
    ProgramFolder folder;
};

TEST_P(OddDataFile, losesNothingAndSaysSo)
{
    const OddFile& odd = GetParam();
    std::vector<std::string> prefix;
    if (const std::string skip = odd.setUp(folder, prefix); !skip.empty()) GTEST_SKIP() << skip;
    struct stat before{}, target{};
    ::lstat(folder.dataFile().c_str(), &before);
    // Reading a FIFO would wait for a writer.
    const bool regular = ::stat(folder.dataFile().c_str(), &target) == 0 && S_ISREG(target.st_mode);
    const std::string original = regular ? readBytes(folder.dataFile()) : std::string();

    ProgramRun run(folder, prefix);
    ASSERT_TRUE(run.waitUntilIdle()) << "the program came up: " << run.output();
    EXPECT_EQ(run.endWithSigterm(), 0) << run.output();

    struct stat after{};
    ASSERT_EQ(::lstat(folder.dataFile().c_str(), &after), 0);
    if (odd.dataFileAfter) {
        EXPECT_EQ(readBytes(folder.dataFile()), odd.dataFileAfter());
    } else {
        EXPECT_EQ(after.st_ino, before.st_ino) << "never replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder.root() + "/gone.dat"))) << "nothing made up";
    struct stat device{};
    if (::stat((folder.root() + "/null").c_str(), &device) == 0) {
        EXPECT_TRUE(S_ISCHR(device.st_mode));
    }

    QStringList beside = folder.programFiles().filter(QStringLiteral("Scaddata.dat.bak-"));
    ASSERT_EQ(beside.size(), odd.copyBeside ? 1 : 0) << folder.programFiles().join(' ').toStdString();
    if (odd.copyBeside) {
        EXPECT_EQ(readBytes(folder.dir + beside[0].toStdString()), original) << "byte for byte";
    }

    const std::vector<std::string> copies = folder.recoveryFiles();
    ASSERT_EQ(copies.size(), odd.recoveryCopy ? 1u : 0u);
    if (odd.recoveryCopy) {
        EXPECT_EQ(readBytes(folder.recoveryFolder() + copies[0]), kHeader) << "the run's register";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OddDataFile, ::testing::ValuesIn(kOddFiles),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
