/*
 * Turns SIGTERM, SIGINT and SIGHUP into the requested() Qt signal: the handler writes each
 * signal's number as one byte into a non-blocking pipe, and drain() reads the bytes on the event
 * loop.
 */
#include "app/signal_shutdown.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

// At file scope because the C handler can reach no object; -1 while no pipe is open.
int pipeFds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // On a full pipe the non-blocking write fails and the byte is lost, rather than blocking
    // inside the handler.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

SignalShutdown::SignalShutdown(QObject* parent) : QObject(parent)
{
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalShutdown::drain);
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : kSignals) ::sigaction(s, &action, nullptr);
}

SignalShutdown::~SignalShutdown()
{
    // No notifier means pipe2 failed and no handler was installed, so there is nothing to undo.
    if (!notifier_) return;
    for (const int s : kSignals) ::signal(s, SIG_DFL);
    delete notifier_;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void SignalShutdown::drain()
{
    unsigned char bytes[64];
    ssize_t n;
    // Reads until the pipe is empty, so each of several queued signals emits once.
    while ((n = ::read(pipeFds[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) emit requested(bytes[i]);
    }
}
