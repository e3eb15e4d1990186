// SIGTERM while the entry dialog is open with an entry half typed: the run
// ends as "Esci" does, the half-typed entry is dropped and the register is
// written. On a virtual X display with a window manager, driven by keys.
#include <gtest/gtest.h>

#include "fault_program_run.h"
#include "virtual_desktop.h"

namespace {

using namespace fault;

TEST(Signals, dropsTheHalfTypedEntryAndWritesTheRegisterOnSigterm)
{
    VirtualDesktop display;
    ASSERT_TRUE(display.start()) << "no virtual display (Xvfb, openbox, xdotool, xprop)";
    ProgramFolder folder;
    folder.install();
    const std::string registerBytes = canonicalRegister(5);
    writeBytes(folder.dataFile(), registerBytes);

    ProgramRun run(folder, {}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.display().toStdString()});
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

// The X server goes away under the run (a crashed session, a dropped
// remote desktop): Qt ends the process, but the run ends as on SIGTERM
// first: the half-typed entry is dropped, the register is written and the
// lock released.
TEST(Signals, writesTheRegisterAndReleasesTheLockWhenTheDisplayGoesAway)
{
    VirtualDesktop display;
    ASSERT_TRUE(display.start()) << "no virtual display (Xvfb, openbox, xdotool, xprop)";
    ProgramFolder folder;
    folder.install();
    const std::string registerBytes = canonicalRegister(5);
    // Lines ending in LF alone: the end of the run writes them back in its
    // own form, so the file shows whether it was written.
    std::string lfOnly = registerBytes;
    for (std::size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;) lfOnly.erase(at, 1);
    writeBytes(folder.dataFile(), lfOnly);

    ProgramRun run(folder, {}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.display().toStdString()});
    ASSERT_TRUE(run.waitUntilIdle());
    int windows = 0;
    for (int i = 0; i < 100 && (windows = display.visibleWindowsOf(run.pid())) < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GE(windows, 1) << "the main window is up";
    display.xdotool({"key", "--clearmodifiers", "space"});
    int dialogWindows = 0;
    for (int i = 0; i < 100 && (dialogWindows = display.visibleWindowsOf(run.pid())) <= windows; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GT(dialogWindows, windows) << "the entry dialog is open";
    display.xdotool({"type", "--delay", "20", "31/12/2031"});
    ASSERT_TRUE(run.waitUntilIdle());
    ASSERT_TRUE(QFile::exists(QString::fromStdString(folder.dir + "Scaddata.lock")));

    display.killServer();
    EXPECT_NE(run.waitForEnd(30), -1) << "the run ends by itself";
    EXPECT_EQ(readBytes(folder.dataFile()), registerBytes) << run.output();
    EXPECT_EQ(folder.programFiles(), QStringList{QStringLiteral("Scaddata.dat")}) << "no lock left behind";
    EXPECT_TRUE(folder.recoveryFiles().empty());
}

// A logout or a service manager sends SIGTERM once and waits. When the end
// of the run then has something to say (here: the register's name leads to
// another file now), no box holds the end: the run ends, and the message
// waits for the next start, which shows it once.
TEST(Signals, endsOnOneSigtermAndLeavesWhatTheEndHadToSayToTheNextStart)
{
    ProgramFolder folder;
    folder.install();
    writeBytes(folder.dataFile(), canonicalRegister(5));
    ProgramRun run(folder);
    ASSERT_TRUE(run.waitUntilIdle());
    const std::string other = kHeader + "01/01/2031\taltro\r\n";
    writeBytes(folder.dir + "altro.dat", other);
    ASSERT_EQ(::rename((folder.dir + "altro.dat").c_str(), folder.dataFile().c_str()), 0);

    ::kill(run.pid(), SIGTERM);
    ASSERT_NE(run.waitForEnd(30), -1) << "one SIGTERM ends the run\n" << run.output();
    EXPECT_EQ(readBytes(folder.dataFile()), other) << "the other file is not overwritten";
    const std::vector<std::string> notes = folder.noteFiles();
    ASSERT_EQ(notes.size(), 1u);
    const std::string note = readBytes(folder.recoveryFolder() + notes[0]);
    EXPECT_NE(note.find("non viene sovrascritto"), std::string::npos) << note;
    EXPECT_NE(run.output().find("non viene sovrascritto"), std::string::npos) << run.output();

    ProgramRun next(folder);
    ASSERT_TRUE(next.waitUntilIdle());
    EXPECT_TRUE(folder.noteFiles().empty()) << "shown, and not again";
    EXPECT_NE(next.endWithSigterm(), -1);
}

} // namespace
