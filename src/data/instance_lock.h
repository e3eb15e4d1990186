#pragma once
// One running copy of the program per register: a lock file in the program
// folder, held with flock() and naming its owner (process id, user,
// machine), and a flock() on the program folder itself, which a lock file
// deleted by mistake does not undo. The kernel drops the locks when their
// process ends however it ends, so a lock left by a killed process is simply
// taken over. Where a shared folder passes locks on to its server (NFS with
// its lock service, SMB with byte-range locks), the lock file also keeps out
// a copy started on another machine.
#include <string>

// Who holds the register, as the lock file says; empty parts are unknown.
struct LockOwner {
    long pid = 0;
    std::string user;
    std::string host;
    long long since = 0;  // when the owner wrote the lock file (seconds since 1970); 0: unknown
};

// Whether the owner is this user on this machine and took the lock moments
// ago: a copy still starting, whose channel a second start of the same user
// waits for rather than saying the register is held.
bool StartingCopyOfThisUser(const LockOwner& owner);

class InstanceLock {
public:
    enum class Outcome {
        Acquired,      // this process owns the register
        HeldByOther,   // another running process owns it; see ownerPid()
        Unavailable,   // no lock file could be created anywhere: run unguarded
    };

    // Takes the lock for the register in `programDir` (ending with "/"):
    // the file "Scaddata.lock" there, or, when the program folder refuses
    // new files, a lock named after the program folder in the recovery
    // folder. A refused attempt creates, changes and removes nothing.
    explicit InstanceLock(const std::string& programDir);
    // Releases the lock and removes the lock file when it was ours.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Outcome outcome() const { return outcome_; }
    const LockOwner& owner() const { return owner_; }  // HeldByOther: as the owner wrote it
    long ownerPid() const { return owner_.pid; }       // 0: unknown
    const std::string& path() const { return path_; }  // the lock file tried last

private:
    bool tryPath(const std::string& path, bool& refused);

    Outcome outcome_ = Outcome::Unavailable;
    LockOwner owner_;
    std::string path_;
    int fd_ = -1;
    int folderFd_ = -1;
};

// The lock file's name in the program folder.
inline const char* const kInstanceLockName = "Scaddata.lock";

// The text of the box a second copy shows before it ends (UTF-8).
std::string AlreadyOpenMessage(const LockOwner& owner);
