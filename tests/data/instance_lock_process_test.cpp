// One register, one running copy: the lock between processes, a lock left
// by a killed process, and what a refused copy leaves behind (nothing).
#include "data/instance_lock.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/recovery_copy.h"
#include "file_bytes.h"

namespace {

namespace fs = std::filesystem;

// What a lock file holds: the owner's pid, user and machine, a line each.
std::string ownerLines(pid_t pid)
{
    const passwd* pw = ::getpwuid(::geteuid());
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return std::to_string(pid) + "\n" + (pw ? pw->pw_name : "") + "\n" + host + "\n";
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

TEST_F(InstanceLockTest, refusesASecondCopyNamingTheOwnerAndChangingNothing)
{
    const pid_t owner = holdingProcess();
    const std::string lockFile = programDir + kInstanceLockName;
    EXPECT_EQ(readBytes(lockFile), ownerLines(owner));
    struct stat before{};
    ::stat(lockFile.c_str(), &before);

    InstanceLock second(programDir);
    EXPECT_EQ(second.outcome(), InstanceLock::Outcome::HeldByOther);
    EXPECT_EQ(second.ownerPid(), owner);
    const std::string lines = ownerLines(owner);
    EXPECT_EQ(second.owner().user + "\n" + second.owner().host + "\n", lines.substr(lines.find('\n') + 1));

    struct stat after{};
    ::stat(lockFile.c_str(), &after);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(readBytes(lockFile), ownerLines(owner));
    EXPECT_EQ(std::distance(fs::directory_iterator(programDir), fs::directory_iterator()), 1);
}

TEST_F(InstanceLockTest, takesOverTheLockOfAKilledProcess)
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
        EXPECT_EQ(readBytes(lockFile), ownerLines(::getpid()));
    }
    EXPECT_FALSE(fs::exists(lockFile)) << "a normal end leaves no lock file";
}

TEST_F(InstanceLockTest, isNotHeldByProgramsStartedFromTheRun)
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
        // Started: running its own program, no longer a copy of ours.
        for (int i = 0; i < 500 && readBytes("/proc/" + std::to_string(opener) + "/comm") != "sleep\n"; ++i)
            ::usleep(10000);
    }
    InstanceLock next(programDir);
    EXPECT_EQ(next.outcome(), InstanceLock::Outcome::Acquired);
}

TEST_F(InstanceLockTest, locksFromTheRecoveryFolderWhenTheProgramFolderRefusesFiles)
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

// A lock file deleted by mistake while the register is open lets no second
// copy in: the program folder itself stays locked.
TEST_F(InstanceLockTest, keepsASecondCopyOutWhenTheLockFileIsDeleted)
{
    const pid_t owner = holdingProcess();
    const std::string lockFile = programDir + kInstanceLockName;
    ASSERT_TRUE(fs::remove(lockFile));
    {
        InstanceLock second(programDir);
        EXPECT_EQ(second.outcome(), InstanceLock::Outcome::HeldByOther);
        EXPECT_EQ(second.ownerPid(), 0) << "nobody left to name";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(programDir), fs::directory_iterator()), 0) << "nothing created";
    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
    children.clear();
    InstanceLock next(programDir);
    EXPECT_EQ(next.outcome(), InstanceLock::Outcome::Acquired) << "free again once its owner is gone";
}

TEST_F(InstanceLockTest, saysInItalianWhoHoldsTheRegister)
{
    const std::string end = ".\nQuesta copia si chiude senza modificare alcun file. Chiudere l'altra copia prima di "
                            "riaprire il programma.";
    const struct {
        LockOwner owner;
        std::string text;
    } cases[] = {
        {{4321, "anna", "ufficio-2"}, "Il registro delle scadenze è già aperto da anna su ufficio-2 (processo 4321)" + end},
        // The lock file of an older run holds the pid alone.
        {{4321, "", ""}, "Il registro delle scadenze è già aperto in un'altra copia del programma (processo 4321)" + end},
        {{0, "", ""}, "Il registro delle scadenze è già aperto in un'altra copia del programma" + end},
    };
    for (const auto& c : cases) EXPECT_EQ(AlreadyOpenMessage(c.owner), c.text);
}

} // namespace
