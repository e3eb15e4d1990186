/*
 * Lets a later start hand its request to a copy already running for the same program folder, over
 * a local socket in a folder private to the user. HandOverToRunningCopy is the sending side,
 * InstanceChannel the listening one, and each checks that the other end runs as the same user. A
 * request travels as one text line built by requestLine and read back by parseRequest, answered
 * "ok".
 */
#include "app/instance_channel.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "data/recovery_copy.h"
#include "data/reminder_choice.h"

namespace {

// Whether `folder` is this user's alone: others could otherwise put a
// socket of theirs in our socket's place.
bool privateFolder(const std::string& folder)
{
    // lstat does not follow links, so a symbolic link to some folder is refused; the folder must
    // be ours with no group or other permissions.
    struct stat st{};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR; without it, a folder of ours under /tmp, made 0700.
std::string runtimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && privateFolder(runtime)) return std::string(runtime) + "/";
    const std::string own = "/tmp/scadenzario-" + std::to_string(::geteuid());
    ::mkdir(own.c_str(), 0700);
    return privateFolder(own) ? own + "/" : std::string();
}

// The user at the other end of a connected local socket; -1: unknown.
long peerUid(qintptr descriptor)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    // SO_PEERCRED gives the credentials of the process at the other end of a Unix socket.
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return -1;
    return static_cast<long>(cred.uid);
}

// One line each way: "avanti", "filtro yyyy-mm-dd" or "importa" and the
// paths, each percent-encoded, answered by "ok".
QByteArray requestLine(const InstanceRequest& request)
{
    // Import paths take precedence over a day. Percent-encoding keeps '/' but encodes spaces, so
    // "/a b.xml" travels as "/a%20b.xml" and single spaces can separate paths.
    if (!request.importPaths.empty()) {
        QByteArray line = "importa";
        for (const std::string& path : request.importPaths)
            line += ' ' + QByteArray::fromStdString(path).toPercentEncoding("/");
        return line + "\n";
    }
    if (!request.dueUntil) return "avanti\n";
    return QByteArray("filtro ") + QByteArray::fromStdString(scad::IsoDay(*request.dueUntil)) + "\n";
}

std::optional<InstanceRequest> parseRequest(const QByteArray& line)
{
    const QByteArray text = line.trimmed();
    if (text == "avanti") return InstanceRequest{};
    if (text.startsWith("importa ")) {
        InstanceRequest request;
        for (const QByteArray& part : text.mid(8).split(' '))
            if (!part.isEmpty()) request.importPaths.push_back(QByteArray::fromPercentEncoding(part).toStdString());
        // "importa " without a path is refused; a bare "importa" misses the prefix and is refused
        // further down.
        if (request.importPaths.empty()) return std::nullopt;
        return request;
    }
    if (!text.startsWith("filtro ")) return std::nullopt;
    const std::optional<platform::Date> day = scad::ParseIsoDay(text.mid(7).toStdString());
    if (!day) return std::nullopt;
    return InstanceRequest{day, {}};
}

// A request names at most a few thousand files.
constexpr qint64 kMaxLine = 1 << 20;

} // namespace

QString InstanceSocketPath(const std::string& programDir)
{
    const std::string folder = runtimeFolder();
    // Empty when no private folder can be had, and then neither side uses a socket.
    if (folder.empty()) return {};
    return QString::fromStdString(folder + "scadenzario-" + ProgramDirTag(programDir) + ".sock");
}

bool HandOverToRunningCopy(const std::string& programDir, const InstanceRequest& request, int timeoutMs)
{
    const QString path = InstanceSocketPath(programDir);
    if (path.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs)) return false;
    if (peerUid(socket.socketDescriptor()) != static_cast<long>(::geteuid())) return false;
    socket.write(requestLine(request));
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // Waits for the answer's whole line, or until kMaxLine bytes are buffered without one, each
    // wait up to timeoutMs.
    while (!socket.canReadLine() && socket.bytesAvailable() < kMaxLine)
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.readLine(kMaxLine).trimmed() == "ok";
}

bool RunningCopyListens(const std::string& programDir)
{
    const QString path = InstanceSocketPath(programDir);
    struct stat st{};
    // Only checks that a socket file of ours exists at the path; nothing is connected, so a file
    // left by a killed copy counts too.
    return !path.isEmpty() && ::lstat(path.toLocal8Bit().constData(), &st) == 0 && S_ISSOCK(st.st_mode)
        && st.st_uid == ::geteuid();
}

InstanceChannel::InstanceChannel(const std::string& programDir, std::function<void(const InstanceRequest&)> onRequest,
                                 QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), onRequest_(std::move(onRequest))
{
    const QString path = InstanceSocketPath(programDir);
    if (path.isEmpty()) return;
    // UserAccessOption limits the socket to this user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a copy that was killed answers nobody: ours replaces it.
    QLocalServer::removeServer(path);
    // A failed listen leaves listening() false and no connection handler.
    if (!server_->listen(path)) return;
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::accept);
}

InstanceChannel::~InstanceChannel()
{
    // The socket goes with the copy that made it.
    server_->close();
}

bool InstanceChannel::listening() const { return server_->isListening(); }

void InstanceChannel::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (peerUid(socket->socketDescriptor()) != static_cast<long>(::geteuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // Bytes may already be buffered before the readyRead connection was made, so they are read
        // at once.
        if (socket->bytesAvailable() > 0) read(socket);
    }
}

void InstanceChannel::read(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        // A partial line waits for more, unless it already fills kMaxLine, which ends the
        // connection.
        if (socket->bytesAvailable() >= kMaxLine) socket->abort();
        return;
    }
    const std::optional<InstanceRequest> request = parseRequest(socket->readLine(kMaxLine));
    if (!request) {
        socket->abort();
        return;
    }
    // The sender gets its answer before onRequest_ runs, so it does not wait on what the request
    // starts.
    socket->write("ok\n");
    socket->disconnectFromServer();
    if (onRequest_) onRequest_(*request);
}
