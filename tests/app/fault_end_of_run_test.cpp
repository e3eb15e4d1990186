// Faults a desktop meets around the register's file, each a row: the fault
// is set up around the real program in its own program folder, the run is
// ended from outside as the desktop ends it, and the outcome is checked on
// the files: the data file is the old one or the new one, never a mix, no
// temporary is left, and whatever could not go into the data file is in
// the recovery copy.
#include <sys/mount.h>

#include <gtest/gtest.h>

#include <functional>

#include "fault_program_run.h"

namespace {

using namespace fault;

// The register every row starts from: big enough that 64 KiB of free disk
// cannot hold it.
const std::string kRegister = canonicalRegister(1500);

struct WriteFault {
    const char* name;
    // Prepares the folder; returns why the row cannot run here ("" when it can).
    std::function<std::string(ProgramFolder&, std::vector<std::string>& prefix)> setUp;
    // Done once the program is running, before it is asked to end.
    std::function<void(ProgramFolder&)> whileRunning;
    // The data file's content afterwards ("" : it is a folder).
    bool dataFileStaysAFile;
};

class EndOfRunWriteFault : public ::testing::TestWithParam<WriteFault> {
protected:
    void TearDown() override
    {
        if (!mounted.empty()) ::umount2(mounted.c_str(), MNT_DETACH);
        ::chmod(folder.dir.c_str(), 0755);  // so that the folder can be removed
    }
    ProgramFolder folder;
    std::string mounted;
};

const WriteFault kWriteFaults[] = {
    {"disk_full",
     [](ProgramFolder& f, std::vector<std::string>&) -> std::string {
         // The program folder on a disk with 64 KiB left once the program
         // and its register are on it.
         const long exeSize = static_cast<long>(QFile(QStringLiteral(SCAD_EXE)).size());
         const long size = (exeSize + 4095) / 4096 * 4096 + (long(kRegister.size()) + 4095) / 4096 * 4096 + 65536;
         if (::mount("tmpfs", f.dir.c_str(), "tmpfs", 0, ("size=" + std::to_string(size)).c_str()) != 0)
             return "mounting a small tmpfs is not permitted here";
         f.install();
         writeBytes(f.dataFile(), kRegister);
         return "";
     },
     nullptr, true},
    {"read_only_folder",
     [](ProgramFolder& f, std::vector<std::string>& prefix) -> std::string {
         prefix = unprivileged();
         if (prefix.empty()) return "cannot run as an unprivileged user here";
         f.install();
         writeBytes(f.dataFile(), kRegister);
         ::chmod(f.dataFile().c_str(), 0644);
         ::chmod(f.dir.c_str(), 0555);
         giveToNobody(f.data);
         giveToNobody(f.home);
         return "";
     },
     nullptr, true},
    {"read_only_file",
     [](ProgramFolder& f, std::vector<std::string>& prefix) -> std::string {
         prefix = unprivileged();
         if (prefix.empty()) return "cannot run as an unprivileged user here";
         f.install();
         writeBytes(f.dataFile(), kRegister);
         giveToNobody(f.dir);
         if (isRoot()) shell("chown root:root '" + f.dataFile() + "'");
         ::chmod(f.dataFile().c_str(), 0444);
         giveToNobody(f.data);
         giveToNobody(f.home);
         return "";
     },
     nullptr, true},
    {"data_file_replaced_by_a_folder",
     [](ProgramFolder& f, std::vector<std::string>&) -> std::string {
         f.install();
         writeBytes(f.dataFile(), kRegister);
         return "";
     },
     [](ProgramFolder& f) {
         std::remove(f.dataFile().c_str());
         ::mkdir(f.dataFile().c_str(), 0755);
     },
     false},
};

TEST_P(EndOfRunWriteFault, keepsTheDataFileAndPutsTheRegisterInTheRecoveryCopy)
{
    const WriteFault& fault = GetParam();
    std::vector<std::string> prefix;
    const std::string skip = fault.setUp(folder, prefix);
    if (fault.setUp && std::string(fault.name) == "disk_full" && skip.empty()) mounted = folder.dir;
    if (!skip.empty()) GTEST_SKIP() << skip;

    ProgramRun run(folder, prefix);
    ASSERT_TRUE(run.waitUntilIdle()) << "the program did not start";
    if (fault.whileRunning) fault.whileRunning(folder);
    // Ended from outside, the end says what failed without a box.
    EXPECT_EQ(run.endWithSigterm(), 0) << run.output();

    if (fault.dataFileStaysAFile)
        EXPECT_EQ(readBytes(folder.dataFile()), kRegister) << "the data file is the old one";
    else
        EXPECT_TRUE(QFileInfo(QString::fromStdString(folder.dataFile())).isDir());
    EXPECT_EQ(folder.programFiles(), QStringList{QStringLiteral("Scaddata.dat")}) << "no temporary, no lock left";

    EXPECT_TRUE(folder.backupFiles().empty()) << "a backup belongs to a register that was written";
    const std::vector<std::string> copies = folder.recoveryFiles();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].rfind("Scaddata-recupero-", 0), 0u) << copies[0];
    EXPECT_EQ(readBytes(folder.recoveryFolder() + copies[0]), kRegister) << "the whole register is in the copy";
}

INSTANTIATE_TEST_SUITE_P(Faults, EndOfRunWriteFault, ::testing::ValuesIn(kWriteFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EndOfRun, writesTheRegisterAndLeavesNoExtraFileOnANormalRun)
{
    ProgramFolder folder;
    folder.install();
    // LF line ends and rows out of order: the program writes its own form.
    std::string lf = "d_scadenza\tdescrizione\n05/03/2030\tdopo\n01/01/2030\tprima\n";
    writeBytes(folder.dataFile(), lf);
    ProgramRun run(folder);
    ASSERT_TRUE(run.waitUntilIdle());
    EXPECT_EQ(run.endWithSigterm(), 0) << run.output();
    const std::string written = readBytes(folder.dataFile());
    EXPECT_EQ(written.substr(0, kHeader.size()), kHeader);
    EXPECT_LT(written.find("prima"), written.find("dopo"));
    EXPECT_EQ(folder.programFiles(), QStringList{QStringLiteral("Scaddata.dat")});
    EXPECT_TRUE(folder.recoveryFiles().empty());
    // The file the run replaced is kept as its backup.
    const std::vector<std::string> kept = folder.backupFiles();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readBytes(folder.recoveryFolder() + kept[0]), lf);
}

TEST(EndOfRun, doesNotStartASecondRegisterOnTheSameProgramFolder)
{
    ProgramFolder folder;
    folder.install();
    writeBytes(folder.dataFile(), kRegister);
    ProgramRun first(folder);
    ASSERT_TRUE(first.waitUntilIdle());
    struct stat before{};
    ::stat(folder.dataFile().c_str(), &before);
    const std::string lockBefore = readBytes(folder.dir + "Scaddata.lock");
    EXPECT_EQ(lockBefore.substr(0, lockBefore.find('\n') + 1), std::to_string(first.pid()) + "\n");

    ProgramRun second(folder, {}, folder.otherSession());
    ASSERT_TRUE(second.waitUntilIdle()) << "the second copy shows its box";
    EXPECT_EQ(second.endWithSigterm(), 1) << "and ends once it is closed";

    struct stat after{};
    ::stat(folder.dataFile().c_str(), &after);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(readBytes(folder.dataFile()), kRegister);
    EXPECT_EQ(readBytes(folder.dir + "Scaddata.lock"), lockBefore);
    EXPECT_FALSE(first.ended()) << "the first copy goes on";
    EXPECT_EQ(first.endWithSigterm(), 0) << first.output();
    EXPECT_EQ(folder.programFiles(), QStringList{QStringLiteral("Scaddata.dat")});
}

TEST(EndOfRun, takesOverTheLockOfAKilledRun)
{
    ProgramFolder folder;
    folder.install();
    writeBytes(folder.dataFile(), kRegister);
    {
        ProgramRun killed(folder);
        ASSERT_TRUE(killed.waitUntilIdle());
        ::kill(killed.pid(), SIGKILL);
        killed.waitForEnd();
    }
    ASSERT_TRUE(QFile::exists(QString::fromStdString(folder.dir + "Scaddata.lock"))) << "a stale lock";

    ProgramRun run(folder);
    ASSERT_TRUE(run.waitUntilIdle());
    const std::string lock = readBytes(folder.dir + "Scaddata.lock");
    EXPECT_EQ(lock.substr(0, lock.find('\n') + 1), std::to_string(run.pid()) + "\n");
    EXPECT_EQ(run.endWithSigterm(), 0) << run.output();
    EXPECT_EQ(readBytes(folder.dataFile()), kRegister);
    EXPECT_EQ(folder.programFiles(), QStringList{QStringLiteral("Scaddata.dat")});
}

// SIGKILL at varying moments while a large register is being written at the
// end of the run: the data file is always the old file or the new one.
TEST(EndOfRun, leavesTheOldOrTheNewFileWhenKilledWhileWriting)
{
    ProgramFolder folder;
    folder.install();
    // The old file in another form (LF line ends), so that old and new differ.
    const std::string newFile = canonicalRegister(60000);
    std::string oldFile;
    for (const char c : newFile)
        if (c != '\r') oldFile.push_back(c);

    int oldSeen = 0, newSeen = 0;
    for (int attempt = 0; attempt < 12; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        writeBytes(folder.dataFile(), oldFile);
        ProgramRun run(folder);
        ASSERT_TRUE(run.waitUntilIdle());
        ::kill(run.pid(), SIGTERM);
        // Kill it a little later each time, from the moment the ending began.
        std::this_thread::sleep_for(std::chrono::milliseconds(25 * attempt));
        ::kill(run.pid(), SIGKILL);
        run.waitForEnd();
        const std::string now = readBytes(folder.dataFile());
        EXPECT_TRUE(now == oldFile || now == newFile) << "a mix of " << now.size() << " bytes";
        (now == oldFile ? oldSeen : newSeen)++;
    }
    std::printf("killed while writing: old file %d times, new file %d times\n", oldSeen, newSeen);

    // The next run sweeps away the temporary a killed writer left.
    ProgramRun next(folder);
    ASSERT_TRUE(next.waitUntilIdle());
    EXPECT_EQ(next.endWithSigterm(), 0) << next.output();
    EXPECT_EQ(readBytes(folder.dataFile()), newFile);
    EXPECT_EQ(folder.programFiles(), QStringList{QStringLiteral("Scaddata.dat")});
}

} // namespace
