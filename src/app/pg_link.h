#pragma once
// The shared register's part of the event loop: the server's notification
// socket watched so that other desktops' changes come in as they happen,
// changes held back while the table is being edited brought in once it is
// not, the connection tried again while the server is away (the main
// window's caption says so meanwhile), and the register's messages shown
// one box at a time.
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace pg {
class SharedRegister;
}

class PgLink : public QObject {
    Q_OBJECT
public:
    // Before the windows: offers to copy the data file into an empty
    // register on the server.
    explicit PgLink(pg::SharedRegister& shared, QObject* parent = nullptr);
    ~PgLink() override;

    // The main window's caption while the register is not connected.
    static QString disconnectedCaption();

private:
    void offerDataFile();
    void schedule();
    static bool questionUp();
    void process();
    void watchSocket();
    void updateCaption();
    void showMessages();
    void tryAgain();
    void pollConnecting();

    pg::SharedRegister& shared_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QSocketNotifier> answers_;  // the background sender's answers
    QTimer held_;        // remote changes waiting for the table to leave edit state
    QTimer reconnect_;   // another try at the server, while it is away
    QTimer connecting_;  // a try in progress
    int connectingTicks_ = 0;
    bool scheduled_ = false;
    bool showing_ = false;
};
