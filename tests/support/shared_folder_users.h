#pragma once
// Two ordinary users of one office group, for tests of a program folder the
// office shares (mode 2775). Plain numeric ids: nothing is added to the
// system's user list. Only root can act as them; elsewhere the tests that
// need them skip.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace shared_folder {

inline constexpr gid_t kOffice = 64100;
inline constexpr uid_t kAnna = 64101;   // runs the program
inline constexpr uid_t kBruno = 64102;  // the colleague who tampers with the folder

inline bool canActAsUsers() { return ::geteuid() == 0; }

// Runs `work` in a child process as `uid` of the office group; true when it
// returned true there.
inline bool runAs(uid_t uid, const std::function<bool()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const gid_t groups[] = {kOffice};
        if (::setgroups(1, groups) != 0 || ::setresgid(kOffice, kOffice, kOffice) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(3);
        ::umask(022);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder the office shares: the group's, writable by it, new files in it
// the group's (setgid).
inline void makeSharedFolder(const std::string& path)
{
    ::mkdir(path.c_str(), 0755);
    ::chown(path.c_str(), kAnna, kOffice);
    ::chmod(path.c_str(), 02775);
}

} // namespace shared_folder
