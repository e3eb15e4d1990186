#include "app/session_guard.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/end_of_run_notice.h"
#include "app/pg_link.h"
#include "app/session_end.h"
#include "app/session_recovery_keeper.h"
#include "app/session_restore.h"
#include "app/signal_shutdown.h"
#include "data/data_module.h"
#include "data/instance_lock.h"
#include "data/program_files.h"
#include "data/recovery_copy.h"
#include "platform/qt/app/error_box.h"
#include "ui/main/main_window.h"

namespace {

// ProgramDir itself is set only while DM1 is created, after the lock.
std::string programFolder() { return RegisterFolder(ExecutableFolder()); }

SessionGuard* guarding = nullptr;

// Qt's X11 platform ends the process with exit() when the X server goes
// away (a crashed session, a dropped remote desktop), from inside the
// event loop: the windows are gone with the display, but the register is
// not lost for that.
extern "C" void endRunOnExit()
{
    if (guarding) guarding->endWithoutDisplay();
}

// Its Wayland platform ends with _exit(), which runs no exit handler; the
// warning it gives just before is the last moment.
QtMessageHandler qtHandler = nullptr;

void watchForLostDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (qtHandler) qtHandler(type, context, message);
    if (type == QtWarningMsg && guarding && message.startsWith(QLatin1String("The Wayland connection")))
        guarding->endWithoutDisplay();
}

} // namespace

SessionGuard::SessionGuard()
    : signals_(std::make_unique<SignalShutdown>()), end_(std::make_unique<SessionEnd>([] {
          if (!FFMAIN || !FFMAIN->isVisible()) return false;
          FFMAIN->BBEsciClick();
          return true;
      }))
{
    QObject::connect(signals_.get(), &SignalShutdown::requested, end_.get(), &SessionEnd::request);
    guarding = this;
    static const bool registered = [] {
        std::atexit(endRunOnExit);
        qtHandler = qInstallMessageHandler(watchForLostDisplay);
        return true;
    }();
    (void)registered;
}

SessionGuard::~SessionGuard()
{
    if (guarding == this) guarding = nullptr;
}

void SessionGuard::endWithoutDisplay()
{
    // Once: exit() may follow the warning.
    guarding = nullptr;
    std::fprintf(stderr, "Il collegamento con lo schermo si è interrotto: il registro viene salvato.\n");
    // No more recovery copies; a write under way is waited for.
    keeper_.reset();
    if (DM1) {
        // No box can be shown any more: what the end of the run would say
        // goes to the standard error and to the next start.
        DM1->onError = NoteWithoutBox;
        // The windows are past saving: a half-typed entry is dropped, as
        // when the run is ended from outside, without telling them.
        DM1->ScadData.disableControls();
        const platform::TableState state = DM1->ScadData.state();
        if (state == platform::TableState::Insert || state == platform::TableState::Edit) {
            try {
                DM1->ScadData.cancel();
            } catch (...) {
            }
        }
        DM1->WriteRegister();
    }
    lock_.reset();
}

SessionGuard::LockResult SessionGuard::lockRegister(const std::function<bool()>& handOver,
                                                    const std::function<bool()>& channelThere)
{
    // Two starts a moment apart: the first may hold the lock before its
    // channel listens, or before it has written its name in the lock file.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    constexpr auto kNameWritten = std::chrono::seconds(1);
    constexpr auto kLongestWait = std::chrono::seconds(10);
    for (;;) {
        lock_ = std::make_unique<InstanceLock>(programFolder());
        if (lock_->outcome() != InstanceLock::Outcome::HeldByOther) break;
        const LockOwner& owner = lock_->owner();
        const Clock::duration waited = Clock::now() - start;
        // In its first moment the holder may not have written its name yet
        // (or still shows the one a killed run left).
        const bool starting = StartingCopyOfThisUser(owner) || waited < kNameWritten;
        // The channel opens right after the lock: still missing, the holder
        // is in another session, out of reach.
        const bool reachable = waited < kNameWritten || channelThere();
        if (waited > kLongestWait || !starting || !reachable) {
            platform::qt::showErrorBox(AlreadyOpenMessage(owner));
            return LockResult::Refused;
        }
        if (handOver()) return LockResult::HandedOver;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (lock_->outcome() == InstanceLock::Outcome::Acquired) RemoveInterruptedWrites(programFolder(), DataFileName);
    return LockResult::Locked;
}

bool SessionGuard::endRequested() const { return end_->requested(); }

void SessionGuard::startRecovery()
{
    if (!DM1) return;
    ShowEndOfPreviousRun(ProgramDir);
    // A register on a server keeps its confirmed changes in its journal.
    if (DM1->shared()) {
        shared_ = std::make_unique<PgLink>(*DM1->shared());
        return;
    }
    OfferRecoveryCopy(*DM1, [this] { return end_->requested(); });
    keeper_ = std::make_unique<SessionRecoveryKeeper>(DM1->ScadData, ProgramDir);
}

void SessionGuard::stopRecovery()
{
    // Ended from outside: whoever ended it waits for the process, not for
    // a box; what the end has to say is told without one.
    if (DM1 && end_->requested()) DM1->onError = NoticeWithoutBox;
    shared_.reset();
    keeper_.reset();
}
