#include "app/reminder_run.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "app/instance_channel.h"
#include "data/program_files.h"
#include "data/reminder_choice.h"
#include "platform/qt/app/regional_from_locale.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kAppId = QStringLiteral("it.scadenzario.Scadenzario");

// Long enough to be answered during a working day; after it the
// notification is withdrawn, so that no "Apri" is left that nobody hears.
constexpr int kWaitMs = 8 * 60 * 60 * 1000;

void sayOnStderr(const std::string& line) { std::fprintf(stderr, "scadenzario: %s\n", line.c_str()); }

// The icon by its theme name where a theme holds it (the desktop then
// picks the size), else the file the program folder's installation holds.
QString notificationIcon(const std::string& programDir)
{
    const QString relative = QStringLiteral("icons/hicolor/48x48/apps/") + kAppId + QStringLiteral(".png");
    if (!QStandardPaths::locate(QStandardPaths::GenericDataLocation, relative).isEmpty()) return kAppId;
    const QString own = QString::fromStdString(programDir) + QStringLiteral("share/") + relative;
    if (QFileInfo(own).isFile()) return QStringLiteral("file://") + own;
    return kAppId;
}

QDBusMessage notificationsCall(const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    return call;
}

// The body as no service can take for markup: servers differ in what they
// parse whatever capabilities they advertise (tags without "body-markup",
// entities left raw, the rest dropped after a tag they refuse), so the
// three characters markup is made of go as look-alikes none of them parses.
// The body quotes file text (a damaged cell, a folder's name).
QString inertBody(QString text)
{
    return text.replace('<', QChar(0x2039)).replace('>', QChar(0x203A)).replace('&', QChar(0xFF06));
}

} // namespace

// Waits for the user's answer to the one notification sent.
class ReminderAnswer : public QObject {
    Q_OBJECT
public:
    ReminderAnswer(QDBusConnection bus, uint id, std::function<void()> open)
        : bus_(bus), id_(id), open_(std::move(open))
    {
        bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                     SLOT(actionInvoked(uint, QString)));
        bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                     SLOT(closed(uint, uint)));
        bus_.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                     SLOT(activationToken(uint, QString)));
    }
    const QString& token() const { return token_; }

public slots:
    void actionInvoked(uint id, const QString& action)
    {
        if (id != id_ || done_) return;
        if (action != QLatin1String("default") && action != QLatin1String("apri")) return;
        done_ = true;
        open_();
        // Answered: the notification goes, as a server that keeps it would
        // otherwise offer an "Apri" nobody listens to any more.
        bus_.call(notificationsCall(QStringLiteral("CloseNotification"), {id_}));
        QCoreApplication::quit();
    }
    void closed(uint id, uint)
    {
        if (id != id_) return;
        // An "ActionInvoked" the server sends just before closing is
        // handled first: signals arrive in order.
        QCoreApplication::quit();
    }
    void activationToken(uint id, const QString& token)
    {
        if (id == id_) token_ = token;
    }

private:
    QDBusConnection bus_;
    uint id_;
    std::function<void()> open_;
    QString token_;
    bool done_ = false;
};

platform::Date ReminderToday()
{
    if (const char* fixed = std::getenv("SCADENZARIO_OGGI"); fixed && *fixed)
        if (const std::optional<platform::Date> day = scad::ParseIsoDay(fixed)) return *day;
    return platform::today();
}

int RunReminder(int& argc, char** argv, int days)
{
    // A run at login or from a timer says one line when it shows nothing;
    // Qt's own notes (D-Bus types at the end of the run) are not for the user.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QCoreApplication app(argc, argv);
    platform::qt::installRegionalFromSystem();
    // The register where the program keeps it; the program and its running
    // copy where the program itself is (for the package, /usr/bin and the
    // user's data folder are two places).
    const std::string programDir = ExecutableFolder();
    const scad::Reminders reminders =
        scad::RemindersOfFile(RegisterFolder(programDir) + DataFileName, ReminderToday(), days);
    if (!reminders.worthTelling()) return 0;
    const QString text = QString::fromStdString(scad::ReminderText(reminders));

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        sayOnStderr("nessun bus di sessione D-Bus, promemoria non mostrato (" + bus.lastError().message().toStdString()
                    + ")");
        return 0;
    }
    // Also starts a service the bus knows how to start.
    const QDBusReply<QStringList> capabilities = bus.call(notificationsCall(QStringLiteral("GetCapabilities")));
    if (!capabilities.isValid()) {
        sayOnStderr("nessun servizio di notifica sul bus di sessione, promemoria non mostrato ("
                    + capabilities.error().message().toStdString() + ")");
        return 0;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kAppId);
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(reminders.fault ? 2 : 1)));
    // "default": a click on the notification itself; "apri": its button.
    const QStringList actions = {QStringLiteral("default"), QStringLiteral("Apri"), QStringLiteral("apri"),
                                 QStringLiteral("Apri")};
    const QDBusReply<uint> sent = bus.call(notificationsCall(
        QStringLiteral("Notify"), {QStringLiteral("Scadenzario"), uint(0), notificationIcon(programDir),
                                   QStringLiteral("Scadenze"), inertBody(text), actions, hints,
                                   int(-1)}));
    if (!sent.isValid()) {
        sayOnStderr("il servizio di notifica ha rifiutato il promemoria (" + sent.error().message().toStdString() + ")");
        return 0;
    }
    const uint id = sent.value();

    const std::optional<platform::Date> dueUntil =
        reminders.anyDue() ? std::optional<platform::Date>(reminders.lastDay()) : std::nullopt;
    ReminderAnswer* answer = nullptr;
    answer = new ReminderAnswer(bus, id, [&] {
        if (HandOverToRunningCopy(programDir, InstanceRequest{dueUntil})) return;
        QProcess program;
        program.setProgram(QCoreApplication::applicationFilePath());
        if (dueUntil)
            program.setArguments(
                {QStringLiteral("--filtro-promemoria"), QString::fromStdString(scad::IsoDay(*dueUntil))});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("SCADENZARIO_OGGI"));
        if (!answer->token().isEmpty()) env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), answer->token());
        program.setProcessEnvironment(env);
        if (!program.startDetached()) sayOnStderr("il programma non si avvia: " + program.errorString().toStdString());
    });
    // The service went away: no answer will come.
    QDBusServiceWatcher watcher(kService, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &app, &QCoreApplication::quit);
    QTimer::singleShot(kWaitMs, &app, [&] {
        bus.call(notificationsCall(QStringLiteral("CloseNotification"), {id}));
        QCoreApplication::quit();
    });
    app.exec();
    delete answer;
    return 0;
}

#include "reminder_run.moc"
