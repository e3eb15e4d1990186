// One register, one running copy: the lock between processes, a lock left
// by a killed process, and what a refused copy leaves behind (nothing).
#include "data/instance_lock.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "data/recovery_copy.h"

namespace {

namespace fs = std::filesystem;

std::string readBytes(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class InstanceLockTest : public ::testing::Test {
protected:
    InstanceLockTest()
    {
        char tmpl[] = "/tmp/instance_lock_test.XXXXXX";
        root = std::string(::mkdtemp(tmpl)) + "/";
        programDir = root + "program/";
        fs::create_directories(programDir);
        ::setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);
    }
    ~InstanceLockTest() override
    {
        for (const pid_t child : children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        fs::remove_all(root);
    }

    // A process that takes the lock and holds it until killed. Returns its
    // pid once it holds the lock.
    pid_t holdingProcess()
    {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            InstanceLock lock(programDir);
            const char ok = lock.outcome() == InstanceLock::Outcome::Acquired ? 'y' : 'n';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &ok, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char ok = 0;
        EXPECT_EQ(::read(ready[0], &ok, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(ok, 'y');
        children.push_back(child);
        return child;
    }

    std::string root, programDir;
    std::vector<pid_t> children;
};

TEST_F(InstanceLockTest, shouldRefuseASecondCopyNamingTheOwnerAndChangingNothing)
{
    const pid_t owner = holdingProcess();
    const std::string lockFile = programDir + kInstanceLockName;
    EXPECT_EQ(readBytes(lockFile), std::to_string(owner) + "\n");
    struct stat before{};
    ::stat(lockFile.c_str(), &before);

    InstanceLock second(programDir);
    EXPECT_EQ(second.outcome(), InstanceLock::Outcome::HeldByOther);
    EXPECT_EQ(second.ownerPid(), owner);

    struct stat after{};
    ::stat(lockFile.c_str(), &after);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(readBytes(lockFile), std::to_string(owner) + "\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(programDir), fs::directory_iterator()), 1);
}

TEST_F(InstanceLockTest, shouldTakeOverTheLockOfAKilledProcess)
{
    const pid_t owner = holdingProcess();
    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
    children.clear();
    const std::string lockFile = programDir + kInstanceLockName;
    ASSERT_TRUE(fs::exists(lockFile)) << "a killed process leaves its lock file";

    {
        InstanceLock lock(programDir);
        EXPECT_EQ(lock.outcome(), InstanceLock::Outcome::Acquired);
        EXPECT_EQ(readBytes(lockFile), std::to_string(::getpid()) + "\n");
    }
    EXPECT_FALSE(fs::exists(lockFile)) << "a normal end leaves no lock file";
}

TEST_F(InstanceLockTest, shouldNotBeHeldByProgramsStartedFromTheRun)
{
    pid_t opener = -1;
    {
        InstanceLock lock(programDir);
        ASSERT_EQ(lock.outcome(), InstanceLock::Outcome::Acquired);
        // A document opened with the desktop's program outlives the run.
        opener = ::fork();
        if (opener == 0) {
            ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        children.push_back(opener);
    }
    InstanceLock next(programDir);
    EXPECT_EQ(next.outcome(), InstanceLock::Outcome::Acquired);
}

TEST_F(InstanceLockTest, shouldLockFromTheRecoveryFolderWhenTheProgramFolderRefusesFiles)
{
    const std::string missing = root + "missing/";  // stands for a folder that takes no new file
    {
        InstanceLock lock(missing);
        EXPECT_EQ(lock.outcome(), InstanceLock::Outcome::Acquired);
        EXPECT_EQ(lock.path().rfind(RecoveryFolder(), 0), 0u) << lock.path();
        InstanceLock second(missing);
        EXPECT_EQ(second.outcome(), InstanceLock::Outcome::HeldByOther);
        EXPECT_EQ(second.ownerPid(), ::getpid());
    }
    EXPECT_FALSE(fs::exists(root + "missing"));
}

TEST_F(InstanceLockTest, shouldSayInItalianThatTheRegisterIsOpenWithTheOwnersPid)
{
    EXPECT_EQ(AlreadyOpenMessage(4321),
              "Il registro delle scadenze è già aperto in un'altra copia del programma (processo 4321).\n"
              "Questa copia si chiude senza modificare alcun file. Chiudere l'altra copia prima di riaprire il "
              "programma.");
    EXPECT_EQ(AlreadyOpenMessage(0).find("processo"), std::string::npos);
}

} // namespace
