/*
 * Delivers a closing message without a modal box: to standard error and to the end-of-run note
 * kept in the program folder, and for NoticeWithoutBox also as a desktop notification over the
 * session bus. The next start shows a kept note in a box.
 */
#include "app/end_of_run_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

#include "data/end_of_run_note.h"
#include "data/program_files.h"
#include "platform/qt/app/error_box.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage notificationsCall(const QString& method, const QVariantList& arguments = {})
{
    // The Notifications service uses its bus name as its interface name too.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    call.setArguments(arguments);
    return call;
}

// Sent, not waited for beyond a moment: the end must not hang on the bus.
void notifyDesktop(const std::string& message)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    constexpr int kWaitMs = 1500;
    // GetCapabilities doubles as a probe: with no notification server answering within kWaitMs
    // nothing is sent.
    const QDBusReply<QStringList> capabilities =
        bus.call(notificationsCall(QStringLiteral("GetCapabilities")), QDBus::Block, kWaitMs);
    if (!capabilities.isValid()) return;
    QString body = QString::fromStdString(message);
    // The file names and reasons in it are text, never markup.
    if (capabilities.value().contains(QStringLiteral("body-markup")))
        body = body.toHtmlEscaped();
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("it.scadenzario.Scadenzario"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
    // Notify's arguments in order: replaces id 0 asks for a new notification, no actions, and an
    // expire timeout of 0, which the freedesktop specification defines as never expiring; urgency
    // 2 is critical. The reply is not examined.
    bus.call(notificationsCall(QStringLiteral("Notify"),
                               {QStringLiteral("Scadenzario"), uint(0), QStringLiteral("it.scadenzario.Scadenzario"),
                                QStringLiteral("Scadenzario: chiusura"), body, QStringList(), hints, int(0)}),
             QDBus::Block, kWaitMs);
}

} // namespace

void NoteWithoutBox(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    const std::string failure = KeepEndOfRunNote(ProgramDir, message);
    // A failure to keep the note goes only to standard error, where the message itself already is.
    if (!failure.empty())
        std::fprintf(stderr, "Il messaggio non è stato conservato per il prossimo avvio: %s.\n", failure.c_str());
}

void NoticeWithoutBox(const std::string& message)
{
    NoteWithoutBox(message);
    notifyDesktop(message);
}

void ShowEndOfPreviousRun(const std::string& programDir)
{
    const std::string note = TakeEndOfRunNote(programDir);
    if (note.empty()) return;
    platform::qt::showErrorBox("Alla chiusura precedente il programma non ha potuto mostrare questo messaggio:\n\n"
                               + note);
}
