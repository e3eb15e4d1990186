#include "app/session_guard.h"

#include <QCoreApplication>

#include "app/pg_link.h"
#include "app/session_end.h"
#include "app/session_recovery_keeper.h"
#include "app/session_restore.h"
#include "app/signal_shutdown.h"
#include "data/data_module.h"
#include "data/instance_lock.h"
#include "data/program_files.h"
#include "data/recovery_copy.h"
#include "platform/qt/error_box.h"
#include "ui/main/main_window.h"

namespace {

// ProgramDir itself is set only while DM1 is created, after the lock.
std::string programFolder() { return QCoreApplication::applicationDirPath().toStdString() + "/"; }

} // namespace

SessionGuard::SessionGuard()
    : signals_(std::make_unique<SignalShutdown>()), end_(std::make_unique<SessionEnd>([] {
          if (!FFMAIN || !FFMAIN->isVisible()) return false;
          FFMAIN->BBEsciClick();
          return true;
      }))
{
    QObject::connect(signals_.get(), &SignalShutdown::requested, end_.get(), &SessionEnd::request);
}

SessionGuard::~SessionGuard() = default;

bool SessionGuard::lockRegister()
{
    lock_ = std::make_unique<InstanceLock>(programFolder());
    if (lock_->outcome() == InstanceLock::Outcome::Acquired) RemoveInterruptedWrites(programFolder(), DataFileName);
    if (lock_->outcome() != InstanceLock::Outcome::HeldByOther) return true;
    platform::qt::showErrorBox(AlreadyOpenMessage(lock_->owner()));
    return false;
}

void SessionGuard::startRecovery()
{
    if (!DM1) return;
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
    shared_.reset();
    keeper_.reset();
}
