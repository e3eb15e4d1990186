// The program end to end: the real executable copied into a program folder
// of its own, started on a virtual X display with a window manager, ended
// the way a person ends it (Alt+F4, or Tab to "Esci" and Space), and the
// register it writes at the end.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "virtual_desktop.h"

namespace {

const QByteArray kHeader =
    "d_scadenza\tdescrizione\tdata_documento\tn_documento\tt_documento\timporto_attivo\t"
    "importo_passivo\tsaldo\tt_inserimento\tNumScad\r\n";

enum class Ending { AltF4, TabToEsci };

class ProgramRun : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        exe = folder.filePath("scadenzario");
        ASSERT_TRUE(QFile::copy(QStringLiteral(SCAD_EXE), exe));
        ASSERT_TRUE(desktop.start()) << "no virtual display (Xvfb, openbox, xdotool, xprop)";
    }

    QString dataFile() const { return folder.filePath("Scaddata.dat"); }

    // Starts the program in its folder, waits for its main window, ends the
    // run as a person would and returns the exit code.
    int runAndEnd(Ending ending)
    {
        QProcess program;
        program.setProcessEnvironment(desktop.environment());
        program.setWorkingDirectory(QDir::tempPath());  // the program finds its folder by itself
        program.start(exe, {});
        EXPECT_TRUE(program.waitForStarted(10000));
        const QByteArray id = desktop.run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Scadenzario$"}).split('\n').value(0);
        EXPECT_FALSE(id.isEmpty()) << "the main window did not appear";
        desktop.run("xdotool", {"windowactivate", "--sync", QString::fromLatin1(id)});
        bool ended = false;
        if (ending == Ending::AltF4) {
            // A slow start (a sanitizer build) may still be laying the window
            // out when the first Alt+F4 comes, and the window manager drops
            // it: asked again while the window is there, as a person would.
            for (int attempt = 0; attempt < 4 && !ended; ++attempt) {
                if (attempt == 0 || !desktop.run("xdotool", {"search", "--onlyvisible", "--name", "^Scadenzario$"}).isEmpty())
                    desktop.run("xdotool", {"key", "--delay", "50", "alt+F4"});
                ended = program.waitForFinished(5000);
            }
        } else {  // the focus starts on "Inserisci"; four Tabs reach "Esci"
            desktop.run("xdotool", {"key", "--delay", "50", "Tab", "Tab", "Tab", "Tab", "space"});
        }
        if (!ended && !program.waitForFinished(20000)) {
            program.kill();
            program.waitForFinished(5000);
            ADD_FAILURE() << "the program did not end; stderr: " << program.readAllStandardError().toStdString();
            return -1;
        }
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        return program.exitCode();
    }

    QByteArray written() const
    {
        QFile f(dataFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
    }

    QTemporaryDir folder;
    QString exe;
    VirtualDesktop desktop;
};

} // namespace

TEST_F(ProgramRun, withoutADataFileTheEndWritesTheHeaderLineAlone)
{
    EXPECT_EQ(runAndEnd(Ending::AltF4), 0);
    EXPECT_EQ(written(), kHeader);
}

TEST_F(ProgramRun, aFileInAnotherFormIsWrittenBackInTheTablesForm)
{
    // Columns in another order, one unknown, LF line ends, rows out of
    // due-date order, two rows sharing a date.
    {
        QFile f(dataFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("NumScad\tdescrizione\tnote\td_scadenza\timporto_attivo\tsaldo\tt_inserimento\n"
                "300101120000\tTerza\tx\t31/12/2030\t10,5\t10,5\tS\n"
                "300101120001\tPrima\t\t05/03/2030\t\t\t\n"
                "300101120002\tSeconda\ty\t05/03/2030\t1\t\t \n");
    }
    EXPECT_EQ(runAndEnd(Ending::TabToEsci), 0);
    EXPECT_EQ(written(), kHeader
                             + "05/03/2030\tPrima\t01/01/1900\t\t0,00\t0,00\t0,00\t\t \t300101120001\r\n"
                               "05/03/2030\tSeconda\t01/01/1900\t\t0,00\t1,00\t0,00\t\t \t300101120002\r\n"
                               "31/12/2030\tTerza\t01/01/1900\t\t0,00\t10,50\t0,00\t10,50\tS\t300101120000\r\n");
    // Nothing else is left in the program folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              (QStringList{"Scaddata.dat", "scadenzario"}));
}
