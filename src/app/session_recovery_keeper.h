#pragma once
// Drives the recovery keeper from the event loop: a single-shot timer that
// fires when the keeper has work due, and again with no delay while the
// copy's text is being built in slices, so that input events are handled
// between slices.
#include <QObject>
#include <QTimer>

#include <string>

#include "data/recovery_keeper.h"

class SessionRecoveryKeeper : public QObject {
    Q_OBJECT
public:
    // Keeps the recovery copy of the register of `programDir` held in `table`.
    SessionRecoveryKeeper(platform::MemTable& table, const std::string& programDir, QObject* parent = nullptr);

    const RecoveryKeeper& keeper() const { return keeper_; }

private:
    void tick();

    RecoveryKeeper keeper_;
    QTimer timer_;
};
