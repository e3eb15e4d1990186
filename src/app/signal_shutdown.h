#pragma once
// SIGTERM, SIGINT and SIGHUP as requests to end the run. The handler only
// writes a byte into a pipe (the one thing that is safe there); the event
// loop sees it through a QSocketNotifier and emits requested(). While no
// event loop runs (the register being written at the end) the byte just
// waits, so the writing is never cut short.
#include <QObject>

class QSocketNotifier;

class SignalShutdown : public QObject {
    Q_OBJECT
public:
    explicit SignalShutdown(QObject* parent = nullptr);
    // Restores the default actions.
    ~SignalShutdown() override;

signals:
    void requested(int signalNumber);

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};
