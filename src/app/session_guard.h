#pragma once
// What keeps a run from losing the register, gathered for main(): the lock
// on the register, the orderly end on a signal or the desktop session's
// end, the start-up offer of a recovery copy, and the recovery copy kept
// while the run goes on. Lives from just after the application object to
// the very end, so that the lock is held until the register is written.
#include <functional>
#include <memory>

class InstanceLock;
class PgLink;
class SessionEnd;
class SessionRecoveryKeeper;
class SignalShutdown;

class SessionGuard {
public:
    SessionGuard();
    ~SessionGuard();
    SessionGuard(const SessionGuard&) = delete;
    SessionGuard& operator=(const SessionGuard&) = delete;

    enum class LockResult {
        Locked,      // this run owns the register (or runs unguarded where no lock can be made)
        HandedOver,  // a copy of this user was still starting and took the start: end with 0
        Refused,     // another copy holds it: the box has said so; end with 1 without touching any file
    };
    // Before DM1: takes the register's lock. While the holder is a copy of
    // this user still starting (a double click on a launcher) whose channel
    // is there (`channelThere`: not a copy in another desktop session),
    // waits for it to answer and hands the start over with `handOver`.
    LockResult lockRegister(const std::function<bool()>& handOver, const std::function<bool()>& channelThere);
    // True once the run was ended from outside (a signal, the session's end).
    bool endRequested() const;
    // After DM1 has read the data file, before the windows: offers a newer
    // recovery copy, then starts keeping the recovery copy.
    void startRecovery();
    // Before DM1 is destroyed: no more recovery copies, the data file is
    // about to be written.
    void stopRecovery();
    // The run ends without its display (the X server or the Wayland
    // compositor went away): the register is written, or kept in the
    // recovery copy where that fails, and the lock released, before the
    // process goes. Called from an exit handler; the windows are not
    // touched.
    void endWithoutDisplay();

private:
    std::unique_ptr<SignalShutdown> signals_;
    std::unique_ptr<SessionEnd> end_;
    std::unique_ptr<InstanceLock> lock_;
    std::unique_ptr<SessionRecoveryKeeper> keeper_;
    // In place of the recovery copy when the register is on a server.
    std::unique_ptr<PgLink> shared_;
};
