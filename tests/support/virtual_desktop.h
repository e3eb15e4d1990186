#pragma once
// A virtual X display with openbox on it, for as long as the object lives,
// for tests that run the real program in a real window and drive it with
// xdotool. Xvfb picks a free display number itself; a start that does not
// come up (a slow machine, two tests starting displays at once) is tried
// again before giving up.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include <sys/types.h>

inline QString findTool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

class VirtualDesktop {
public:
    // False when Xvfb, openbox, xdotool or xprop is missing or no display came up.
    bool start()
    {
        for (const char* t : {"Xvfb", "openbox", "xdotool", "xprop"})
            if (findTool(t).isEmpty()) return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (startOnce()) return true;
            stop();
        }
        return false;
    }

    ~VirtualDesktop() { stop(); }

    // The X server goes away at once, as when a session crashes.
    void killServer()
    {
        xvfb_.kill();
        xvfb_.waitForFinished(5000);
    }

    // ":N"
    const QString& display() const { return display_; }

    // The environment of a program on this display: the xcb platform and
    // the locale the test runs under (the Italian one, as tools/test.sh
    // sets it up), as on a user's desktop.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("WAYLAND_DISPLAY");
        return env;
    }

    // Runs an X tool on this display and returns what it printed.
    QByteArray run(const char* name, const QStringList& args, int timeoutMs = 20000) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(findTool(name), args);
        p.waitForFinished(timeoutMs);
        return p.readAllStandardOutput();
    }
    QByteArray xdotool(const QStringList& args) const { return run("xdotool", args); }

    // How many windows of the process are shown.
    int visibleWindowsOf(pid_t pid) const
    {
        const QByteArray ids = xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)}).trimmed();
        return ids.isEmpty() ? 0 : static_cast<int>(ids.count('\n')) + 1;
    }

private:
    bool startOnce()
    {
        xvfb_.start(findTool("Xvfb"), {"-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
        if (!xvfb_.waitForStarted(10000)) return false;
        QByteArray number;
        for (int i = 0; i < 150 && !number.contains('\n'); ++i) {
            xvfb_.waitForReadyRead(100);
            number += xvfb_.readAllStandardOutput();
        }
        if (!number.contains('\n')) return false;
        display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        openbox_.setProcessEnvironment(environment());
        openbox_.start(findTool("openbox"), {});
        if (!openbox_.waitForStarted(10000)) return false;
        // The window manager is ready once it announces itself on the root
        // window and has laid out the work area, which comes later in its
        // start-up: keys sent before that (Alt+F4) would go unheard.
        for (int i = 0; i < 150; ++i) {
            if (run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id") &&
                run("xprop", {"-root", "_NET_WORKAREA"}).contains('='))
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    void stop()
    {
        for (QProcess* p : {&openbox_, &xvfb_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill();
            p->waitForFinished(1000);
        }
    }

    QProcess xvfb_;
    QProcess openbox_;
    QString display_;
};
