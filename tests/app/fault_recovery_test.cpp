// The recovery copy and the lock at the edges, through the real program:
// whether the copy is offered is decided by its content (not by the files'
// clocks), a run ended while the question is open decides nothing, and a
// lock file deleted by mistake lets no second copy in.
#include <sys/time.h>

#include <gtest/gtest.h>

#include <ctime>

#include "data/recovery_copy.h"
#include "fault_program_run.h"

namespace {

using namespace fault;

struct CopyAtStart {
    const char* name;
    std::string data;     // the data file
    std::string copy;     // the recovery copy left by the run before
    long dataAhead;       // seconds the data file's time is ahead of the copy's
    bool offered;         // the question comes up (and SIGTERM then leaves everything)
};

const CopyAtStart kCopies[] = {
    {"copy_newer_than_the_data_file", canonicalRegister(2), canonicalRegister(3), -60, true},
    {"data_file_time_ahead_of_the_clock", canonicalRegister(2), canonicalRegister(3), 86400, true},
    {"copy_identical_to_the_data_file", canonicalRegister(2), canonicalRegister(2), -60, false},
};

class RecoveryAtStart : public ::testing::TestWithParam<CopyAtStart> {};

TEST_P(RecoveryAtStart, asksOnlyAboutADifferentCopyAndLeavesItWhenTheRunIsEndedMeanwhile)
{
    const CopyAtStart& c = GetParam();
    ProgramFolder folder;
    folder.install();
    ::setenv("XDG_DATA_HOME", folder.data.c_str(), 1);
    const std::string copy = RecoveryCopyPath(folder.dir);
    writeBytes(folder.dataFile(), c.data);
    writeBytes(copy, c.copy);
    const std::time_t now = std::time(nullptr);
    const timeval copyTime[2] = {{now - 5, 0}, {now - 5, 0}};
    const timeval dataTime[2] = {{now - 5 + c.dataAhead, 0}, {now - 5 + c.dataAhead, 0}};
    ::utimes(copy.c_str(), copyTime);
    ::utimes(folder.dataFile().c_str(), dataTime);

    ProgramRun run(folder);
    ASSERT_TRUE(run.waitUntilIdle()) << run.output();
    EXPECT_EQ(run.endWithSigterm(), 0) << run.output();

    EXPECT_EQ(readBytes(folder.dataFile()), c.data);
    if (c.offered) {
        // Nothing was decided: the copy waits where it was for the next start.
        EXPECT_EQ(folder.recoveryFiles().size(), 1u);
        EXPECT_EQ(readBytes(copy), c.copy);
        struct stat st{};
        ::stat(folder.dataFile().c_str(), &st);
        EXPECT_EQ(st.st_mtim.tv_sec, now - 5 + c.dataAhead) << "the data file was not written";
    } else {
        EXPECT_TRUE(folder.recoveryFiles().empty()) << "an identical copy holds nothing to restore";
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, RecoveryAtStart, ::testing::ValuesIn(kCopies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecoveryLock, keepsASecondCopyOutAfterTheLockFileIsDeleted)
{
    ProgramFolder folder;
    folder.install();
    writeBytes(folder.dataFile(), canonicalRegister(3));
    ProgramRun first(folder);
    ASSERT_TRUE(first.waitUntilIdle());
    ASSERT_TRUE(QFile::remove(QString::fromStdString(folder.dir + "Scaddata.lock")));

    ProgramRun second(folder, {}, folder.otherSession());
    ASSERT_TRUE(second.waitUntilIdle()) << "the second copy shows its box";
    EXPECT_EQ(second.endWithSigterm(), 1) << "and ends once it is closed";
    EXPECT_TRUE(folder.programFiles().filter(QStringLiteral("Scaddata.lock")).isEmpty()) << "it made no lock file";
    EXPECT_FALSE(first.ended());
    EXPECT_EQ(first.endWithSigterm(), 0) << first.output();
    EXPECT_EQ(readBytes(folder.dataFile()), canonicalRegister(3));
}

} // namespace
