#pragma once
// One running copy of the program per register: a lock file in the program
// folder, held with flock() and holding the owner's process id. The kernel
// drops the lock when its process ends however it ends, so a lock left by a
// killed process is simply taken over.
#include <string>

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
    long ownerPid() const { return ownerPid_; }  // HeldByOther: the pid the owner wrote; 0: unknown
    const std::string& path() const { return path_; }  // the lock file tried last

private:
    bool tryPath(const std::string& path, bool& refused);

    Outcome outcome_ = Outcome::Unavailable;
    long ownerPid_ = 0;
    std::string path_;
    int fd_ = -1;
};

// The lock file's name in the program folder.
inline const char* const kInstanceLockName = "Scaddata.lock";

// The text of the box a second copy shows before it ends (UTF-8).
std::string AlreadyOpenMessage(long ownerPid);
