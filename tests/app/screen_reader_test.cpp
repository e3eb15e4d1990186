// The program as a screen reader finds it: the real executable on a small
// register, on a virtual X display with a session bus and the desktop's
// accessibility bus, read through the accessibility bus by a small reader
// (screen_reader_view.py) that also drives it from the keyboard and mouse.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMultiMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "virtual_desktop.h"

namespace {

// The reader needs the system's own Python, which has the accessibility bindings.
const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kReader = QStringLiteral(SCAD_TEST_DATA "/screen_reader_view.py");

const QByteArray kRegister =
    "d_scadenza\tdescrizione\tdata_documento\tn_documento\tt_documento\timporto_attivo\t"
    "importo_passivo\tsaldo\tt_inserimento\tNumScad\r\n"
    "05/03/2030\tAffitto\t01/03/2030\t7\t100,00\t100,00\t0,00\t100,00\tS\t300305120000\r\n"
    "10/04/2030\tLuce\t01/01/1900\t\t0,00\t0,00\t20,50\t-20,50\t \t300410120000\r\n"
    "31/12/2030\tGas\t01/01/1900\t\t0,00\t1000,25\t0,00\t1000,25\t \t301231120000\r\n";

class ScreenReader : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(QFileInfo(kPython).isExecutable()) << "no " << kPython.toStdString();
        QProcess probe;
        probe.start(kPython, {"-c", "import pyatspi"});
        ASSERT_TRUE(probe.waitForFinished(30000) && probe.exitCode() == 0) << "Python without pyatspi";
        ASSERT_FALSE(findTool("dbus-run-session").isEmpty()) << "no dbus-run-session";
        ASSERT_TRUE(QFileInfo::exists("/usr/libexec/at-spi-bus-launcher")) << "no accessibility bus (at-spi2-core)";

        ASSERT_TRUE(folder->isValid());
        const QString exe = folder->filePath("scadenzario");
        ASSERT_TRUE(QFile::copy(QStringLiteral(SCAD_EXE), exe));
        QFile data(folder->filePath("Scaddata.dat"));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        data.write(kRegister);
        data.close();

        VirtualDesktop desktop;
        ASSERT_TRUE(desktop.start()) << "no virtual display (Xvfb, openbox, xdotool, xprop)";
        QProcess reader;
        QProcessEnvironment env = desktop.environment();
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("AT_SPI_BUS_ADDRESS");
        reader.setProcessEnvironment(env);
        reader.setWorkingDirectory(QDir::tempPath());
        reader.start(findTool("dbus-run-session"), {"--", kPython, kReader, exe});
        ASSERT_TRUE(reader.waitForStarted(10000));
        if (!reader.waitForFinished(240000)) {
            reader.kill();
            reader.waitForFinished(5000);
        }
        errors = reader.readAllStandardError();
        for (const QByteArray& line : reader.readAllStandardOutput().split('\n')) {
            const int tab = static_cast<int>(line.indexOf('\t'));
            if (tab > 0) seen->insert(QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
        }
    }
    static void TearDownTestSuite()
    {
        delete seen;
        delete folder;
        seen = nullptr;
        folder = nullptr;
    }

    // What the reader printed under `key`; every value when it printed several.
    static QStringList read(const QString& key) { return seen->values(key); }
    static QString one(const QString& key) { return seen->value(key, QStringLiteral("<not read>")); }

    static QTemporaryDir* folder;
    static QMultiMap<QString, QString>* seen;
    static QByteArray errors;
};

QTemporaryDir* ScreenReader::folder = new QTemporaryDir;
QMultiMap<QString, QString>* ScreenReader::seen = new QMultiMap<QString, QString>;
QByteArray ScreenReader::errors;

struct Expect {
    const char* key;
    const char* value;
};

void checkAll(const QMultiMap<QString, QString>& seen, std::initializer_list<Expect> cases)
{
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(seen.value(QString::fromLatin1(e.key), QStringLiteral("<not read>")).toStdString(),
                  e.value);
    }
}

} // namespace

TEST_F(ScreenReader, FindsTheMainWindowsButtonsByName)
{
    const QStringList buttons = read("button");
    for (const char* name : {"Inserisci", "Modifica", "Cancella", "Stampa", "Esci"})
        EXPECT_TRUE(buttons.contains(QString::fromLatin1(name))) << name << " among: " << buttons.join(", ").toStdString()
                                                                  << "\n" << errors.toStdString();
    EXPECT_EQ(one("link").toStdString(), "www.velmaro.example");
    EXPECT_TRUE(read("label").contains("Scadenzario")) << "the program's name in the banner, painted by hand";
}

TEST_F(ScreenReader, ReadsTheRegisterAsATableWithItsHeadersCellsAndSums)
{
    checkAll(*seen, {
                        {"rows", "3"},
                        {"columns", "9"},
                        {"header.0", "D.Scad."},
                        {"header.1", "Descrizione"},
                        {"header.5", "ATTIVO"},
                        {"header.8", "S"},
                        {"cell.0.1", "Affitto"},
                        {"cell.0.0", "05/03/2030"},
                        {"cell.2.5", "1000,25"},
                        {"cell.1.7", "-20,50"},
                        {"sum.ATTIVO", "1100,25"},
                        {"sum.PASSIVO", "20,50"},
                        {"sum.SALDO", "1079,75"},
                    });
}

TEST_F(ScreenReader, HearsTheNewRowWhenMovingDownInTheRegister)
{
    checkAll(*seen, {
                        {"selected_rows", "1"},
                        {"focused_cell", "1.1"},
                        {"told_focus", "Luce"},
                        {"told_focus_row", "1"},
                    });
}

TEST_F(ScreenReader, ReadsTheEntryDialogsFieldsByTheirCaptionsWithWhatWasTyped)
{
    checkAll(*seen, {
                        {"field.Data Scadenza", "15/07/2030"},
                        {"field.Descrizione", "BOLLETTA ACQUA"},
                        {"field.Num.Doc.", "42"},
                        {"field.ATTIVO", "1234,5"},
                        {"labelled_by.Data Scadenza", "Data Scadenza"},
                        {"labelled_by.ATTIVO", "ATTIVO"},
                    });
}

TEST_F(ScreenReader, ReadsTheNewRowAndTheNewSumsAfterTheEntry)
{
    checkAll(*seen, {
                        {"after.rows", "4"},
                        {"after.sum.ATTIVO", "2334,75"},
                        {"after.cell.2.1", "BOLLETTA ACQUA"},
                        {"after.cell.2.5", "1234,50"},
                        {"exit", "0"},
                    });
}

TEST_F(ScreenReader, OpensStampasMenuThroughItsActionAndReadsThePreviewsPage)
{
    EXPECT_TRUE(one("stampa_actions").split(',').contains("ShowMenu")) << one("stampa_actions").toStdString();
    EXPECT_EQ(one("told_menu_item").toStdString(), "Stampa TOTALE");
    EXPECT_FALSE(one("preview_page").isEmpty());
    const QStringList lines = read("preview_line");
    for (const char* row : {"05/03/2030 | Affitto | 7 | 01/03/2030 | 100,00 | 100,00 | 0,00",
                            "15/07/2030 | BOLLETTA ACQUA | 42 | 01/01/1900 | 0,00 | 1234,50 | 0,00"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(row))) << row << "\nin:\n" << lines.join('\n').toStdString();
}
