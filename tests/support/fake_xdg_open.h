#pragma once
// A stand-in for the desktop opener, put first on PATH for the life of the
// object: every start of `xdg-open` records its working folder and its
// arguments, and opens nothing. That is the opener's whole contract with
// the program: a file or an address, a working folder, no answer.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QCoreApplication>

#include <algorithm>
#include <vector>

class FakeXdgOpen {
public:
    struct Call {
        QString workingDir;   // physical path, as `pwd -P` gives it
        QStringList arguments;
    };

    FakeXdgOpen()
        : savedPath_(qgetenv("PATH"))
    {
        const QString bin = dir_.filePath(QStringLiteral("bin"));
        const QString log = dir_.filePath(QStringLiteral("calls"));
        QDir().mkpath(bin);
        QDir().mkpath(log);
        QFile script(bin + QStringLiteral("/xdg-open"));
        script.open(QIODevice::WriteOnly);
        // One file per start, written aside and renamed, so a reader never
        // sees half a record.
        script.write("#!/bin/sh\n"
                     "log='" + QFile::encodeName(log) + "'\n"
                     "name=$(date +%s%N).$$\n"
                     "{ pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$log/.$name\"\n"
                     "mv \"$log/.$name\" \"$log/$name\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(bin) + ":" + savedPath_);
    }

    ~FakeXdgOpen() { qputenv("PATH", savedPath_); }

    FakeXdgOpen(const FakeXdgOpen&) = delete;
    FakeXdgOpen& operator=(const FakeXdgOpen&) = delete;

    // The starts recorded so far, oldest first.
    std::vector<Call> calls() const
    {
        QDir log(dir_.filePath(QStringLiteral("calls")));
        QStringList names = log.entryList(QDir::Files, QDir::Name);
        std::vector<Call> result;
        for (const QString& name : names) {
            QFile f(log.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            Call call;
            if (!lines.isEmpty())
                call.workingDir = lines.takeFirst();
            call.arguments = lines;
            result.push_back(call);
        }
        return result;
    }

    // Waits until at least `count` starts are recorded (the opener runs
    // detached) or the time is up; returns what is there.
    std::vector<Call> waitForCalls(std::size_t count, int timeoutMs = 10000) const
    {
        QDeadlineTimer deadline(timeoutMs);
        std::vector<Call> result = calls();
        while (result.size() < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
            result = calls();
        }
        return result;
    }

    // Gives a start that should not happen the time it would have needed.
    std::vector<Call> settle(int ms = 700) const
    {
        QThread::msleep(ms);
        return calls();
    }

private:
    QTemporaryDir dir_;
    QByteArray savedPath_;
};
