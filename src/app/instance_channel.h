#pragma once
// The way a second start reaches the copy that runs on the same program
// folder, for the same user on the same machine: a local socket in the
// user's runtime folder, named after the program folder. Through it a
// second start asks the running copy to come forward, the reminder's
// "Apri" to come forward showing the entries it named, and "Apri con" of
// invoice files to show their import. Another user, or a
// copy on another machine, never finds it and meets the register's lock.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/regional/regional_settings.h"

class QLocalServer;
class QLocalSocket;

// What a start asks of the running copy.
struct InstanceRequest {
    // Show the pending entries due up to this day, through the grid's filter.
    std::optional<platform::Date> dueUntil;
    // Show the import of these invoice files (absolute paths).
    std::vector<std::string> importPaths{};
};

// The socket's path for the program in `programDir` (ending with "/"), run
// by this user; empty when the user has no private runtime folder.
QString InstanceSocketPath(const std::string& programDir);

// Hands `request` to the copy running on `programDir`: true once it has
// taken it (this start then ends), false when no copy of this user answers.
// Needs no application object.
bool HandOverToRunningCopy(const std::string& programDir, const InstanceRequest& request, int timeoutMs = 3000);

// Whether a copy of this user has opened its channel for `programDir` (it
// may not answer yet: it answers once its windows are up).
bool RunningCopyListens(const std::string& programDir);

// The running copy's end: listens while it lives and passes every request
// of the same user on.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    InstanceChannel(const std::string& programDir, std::function<void(const InstanceRequest&)> onRequest,
                    QObject* parent = nullptr);
    ~InstanceChannel() override;

    bool listening() const;

private:
    void accept();
    void read(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
    std::function<void(const InstanceRequest&)> onRequest_;
};
