// SIGTERM while the entry dialog is open with an entry half typed: the run
// ends as "Esci" does, the half-typed entry is dropped and the register is
// written. On a virtual X display with a window manager, driven by keys.
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "fault_program_run.h"

namespace {

using namespace fault;

QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

class Display {
public:
    // False when there is no Xvfb, openbox or xdotool here.
    bool start()
    {
        if (tool("Xvfb").isEmpty() || tool("openbox").isEmpty() || tool("xdotool").isEmpty()) return false;
        xvfb_.start(tool("Xvfb"), {"-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
        QByteArray number;
        for (int i = 0; i < 100 && !number.contains('\n'); ++i) {
            xvfb_.waitForReadyRead(100);
            number += xvfb_.readAllStandardOutput();
        }
        if (!number.contains('\n')) return false;
        name = ":" + number.trimmed().toStdString();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromStdString(name));
        openbox_.setProcessEnvironment(env);
        openbox_.start(tool("openbox"), {});
        for (int i = 0; i < 100; ++i) {
            if (run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    ~Display()
    {
        for (QProcess* p : {&openbox_, &xvfb_}) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
    QByteArray run(const char* program, const QStringList& args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromStdString(name));
        p.setProcessEnvironment(env);
        p.start(tool(program), args);
        p.waitForFinished(20000);
        return p.readAllStandardOutput();
    }
    QByteArray xdotool(const QStringList& args) const { return run("xdotool", args); }
    int visibleWindowsOf(pid_t pid) const
    {
        const QByteArray ids = xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)}).trimmed();
        return ids.isEmpty() ? 0 : static_cast<int>(ids.count('\n')) + 1;
    }

    std::string name;

private:
    QProcess xvfb_, openbox_;
};

TEST(Signals, shouldDropTheHalfTypedEntryAndWriteTheRegisterOnSigterm)
{
    Display display;
    if (!display.start()) GTEST_SKIP() << "no virtual display (Xvfb, openbox, xdotool) here";
    ProgramFolder folder;
    folder.install();
    const std::string registerBytes = canonicalRegister(5);
    writeBytes(folder.dataFile(), registerBytes);

    ProgramRun run(folder, {}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name});
    ASSERT_TRUE(run.waitUntilIdle());
    int windows = 0;
    for (int i = 0; i < 100 && (windows = display.visibleWindowsOf(run.pid())) < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GE(windows, 1) << "the main window is up";

    // The focus starts on "Inserisci": Space opens the entry dialog on a new row.
    display.xdotool({"key", "--clearmodifiers", "space"});
    int dialogWindows = 0;
    for (int i = 0; i < 100 && (dialogWindows = display.visibleWindowsOf(run.pid())) <= windows; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GT(dialogWindows, windows) << "the entry dialog is open";
    display.xdotool({"type", "--delay", "20", "31/12/2031"});
    display.xdotool({"key", "Tab"});
    display.xdotool({"type", "--delay", "20", "mai confermata"});
    ASSERT_TRUE(run.waitUntilIdle());

    EXPECT_EQ(run.endWithSigterm(), 0) << run.output();
    EXPECT_EQ(readBytes(folder.dataFile()), registerBytes) << "the register, without the half-typed entry";
    EXPECT_EQ(folder.programFiles(), QStringList{QStringLiteral("Scaddata.dat")});
    EXPECT_TRUE(folder.recoveryFiles().empty());
}

} // namespace
