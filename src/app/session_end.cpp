#include "app/session_end.h"

#include <QApplication>
#include <QDialog>
#include <QSessionManager>
#include <QTimer>
#include <QWidget>

#include "data/data_module.h"

namespace {

// Whatever closes the run, a half-typed entry must not be posted by it.
void cancelPending()
{
    if (!DM1) return;
    const platform::TableState state = DM1->ScadData.state();
    if (state == platform::TableState::Insert || state == platform::TableState::Edit) {
        try {
            DM1->ScadData.cancel();
        } catch (...) {
        }
    }
}

} // namespace

SessionEnd::SessionEnd(std::function<bool()> esci, QObject* parent) : QObject(parent), esci_(std::move(esci))
{
#ifndef QT_NO_SESSIONMANAGER
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { request(); });
#endif
    connect(qApp, &QCoreApplication::aboutToQuit, this, &cancelPending);
}

void SessionEnd::request()
{
    requested_ = true;
    if (scheduled_) return;
    scheduled_ = true;
    // From the event loop, not from inside whatever emitted the request.
    QTimer::singleShot(0, this, &SessionEnd::proceed);
}

void SessionEnd::proceed()
{
    scheduled_ = false;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // One at a time, innermost first: its exec() returns, the code
        // that opened it finishes, then the next one is closed.
        modal->close();
        if (modal->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->hide();
        }
        scheduled_ = true;
        QTimer::singleShot(0, this, &SessionEnd::proceed);
        return;
    }
    cancelPending();
    if (!esci_ || !esci_()) {
        scheduled_ = true;
        QTimer::singleShot(100, this, &SessionEnd::proceed);
    }
}
