/*
 * Runs the keeper from the event loop on one single-shot timer: a request for work arms it at once
 * unless a tick is already pending, and each tick re-arms it for the delay work() returns.
 */
#include "app/session_recovery_keeper.h"

#include <chrono>

#include "data/recovery_copy.h"

SessionRecoveryKeeper::SessionRecoveryKeeper(platform::MemTable& table, const std::string& programDir,
                                             QObject* parent)
    : QObject(parent), keeper_(table, RecoveryCopyPath(programDir))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SessionRecoveryKeeper::tick);
    keeper_.wantsWork = [this] {
        if (!timer_.isActive()) timer_.start(0);
    };
}

void SessionRecoveryKeeper::tick()
{
    const auto next = keeper_.work();
    if (!next) return;
    // Rounded up, so a delay of 0.4 ms waits 1 ms rather than firing before the work is due.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next);
    timer_.start(static_cast<int>(ms.count()));
}
