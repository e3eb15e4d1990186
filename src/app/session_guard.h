#pragma once
// What keeps a run from losing the register, gathered for main(): the lock
// on the register, the orderly end on a signal or the desktop session's
// end, the start-up offer of a recovery copy, and the recovery copy kept
// while the run goes on. Lives from just after the application object to
// the very end, so that the lock is held until the register is written.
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

    // Before DM1: takes the register's lock. False when another copy of
    // the program has it: the box has said so, and the run must end
    // without touching any file.
    bool lockRegister();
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
