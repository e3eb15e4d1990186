#include "app/pg_link.h"

#include <QApplication>
#include <QMessageBox>

#include <sys/stat.h>

#include "data/data_module.h"
#include "data/program_files.h"
#include "data/server/pg_shared_register.h"
#include "platform/qt/app/error_box.h"
#include "platform/qt/app/message_boxes.h"
#include "ui/main/main_window.h"

namespace {

constexpr int kReconnectMs = 1000;
constexpr int kHeldMs = 200;
// A try that has not connected in this many polls (of 50 ms) is given up.
constexpr int kConnectPolls = 100;

} // namespace

PgLink::PgLink(pg::SharedRegister& shared, QObject* parent) : QObject(parent), shared_(shared)
{
    held_.setSingleShot(true);
    connect(&held_, &QTimer::timeout, this, &PgLink::process);
    reconnect_.setInterval(kReconnectMs);
    connect(&reconnect_, &QTimer::timeout, this, &PgLink::tryAgain);
    connecting_.setInterval(50);
    connect(&connecting_, &QTimer::timeout, this, &PgLink::pollConnecting);
    shared_.onWork = [this] { schedule(); };
    // The server's answers come on a thread of their own: the window never
    // waits for them.
    if (const int answers = shared_.sendInBackground(); answers >= 0) {
        answers_ = std::make_unique<QSocketNotifier>(answers, QSocketNotifier::Read);
        connect(answers_.get(), &QSocketNotifier::activated, this, &PgLink::process);
    }
    offerDataFile();
    watchSocket();
    schedule();
}

PgLink::~PgLink() { shared_.onWork = nullptr; }

QString PgLink::disconnectedCaption() { return QStringLiteral("Scadenzario - registro non connesso"); }

void PgLink::offerDataFile()
{
    const std::string path = ProgramDir + DataFileName;
    struct stat st{};
    if (!shared_.emptyAtStart() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (!platform::qt::askConfirmation(
            nullptr, QStringLiteral("Il registro sul server è vuoto. Copiare nel registro sul server le scadenze del "
                                    "file \"%1\"?")
                         .arg(QString::fromStdString(path))))
        return;
    if (!shared_.copyInDataFile(path)) platform::qt::showErrorBox(shared_.error());
}

void PgLink::schedule()
{
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, &PgLink::process);
}

void PgLink::process()
{
    scheduled_ = false;
    shared_.readNotices();
    if (shared_.connected()) {
        if (questionUp() ? shared_.hasRemoteChanges() : shared_.applyRemoteChanges()) held_.start(kHeldMs);
    } else {
        notifier_.reset();
        if (!reconnect_.isActive() && !connecting_.isActive()) reconnect_.start();
    }
    // A change awaits its answer: looked at again soon, to give up on a
    // server that does not answer.
    if (shared_.sending() && !held_.isActive()) held_.start(kHeldMs);
    updateCaption();
    showMessages();
}

// A question is up ("Confermi cancellazione scadenza ?"): the rows stay as
// the user was asked about them, so that the answer acts on the versions
// they saw, and is refused as any change is if the row changed meanwhile.
bool PgLink::questionUp()
{
    const auto* box = qobject_cast<const QMessageBox*>(QApplication::activeModalWidget());
    return box && box->icon() == QMessageBox::Question;
}

void PgLink::watchSocket()
{
    notifier_.reset();
    if (!shared_.connected() || shared_.socket() < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(shared_.socket(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PgLink::process);
}

void PgLink::updateCaption()
{
    if (!FFMAIN) return;
    const QString caption = shared_.connected() ? QStringLiteral("Scadenzario") : disconnectedCaption();
    if (FFMAIN->windowTitle() != caption) FFMAIN->setWindowTitle(caption);
}

void PgLink::showMessages()
{
    // Each box waits in its own event loop: the next message waits for it.
    if (showing_) return;
    showing_ = true;
    while (shared_.hasMessages())
        for (const std::string& message : shared_.takeMessages()) platform::qt::showErrorBox(message);
    showing_ = false;
}

void PgLink::tryAgain()
{
    if (shared_.connected() || connecting_.isActive()) return;
    if (!shared_.beginReconnect()) return;
    connectingTicks_ = 0;
    reconnect_.stop();
    connecting_.start();
}

void PgLink::pollConnecting()
{
    const auto progress = shared_.pollReconnect();
    if (progress == pg::Connection::Progress::Pending && ++connectingTicks_ < kConnectPolls) return;
    connecting_.stop();
    if (progress == pg::Connection::Progress::Ready) {
        watchSocket();
        schedule();
    } else {
        reconnect_.start();
    }
}
