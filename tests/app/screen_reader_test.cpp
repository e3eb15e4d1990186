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

    static QTemporaryDir* folder;
    static QMultiMap<QString, QString>* seen;
    static QByteArray errors;
};

QTemporaryDir* ScreenReader::folder = new QTemporaryDir;
QMultiMap<QString, QString>* ScreenReader::seen = new QMultiMap<QString, QString>;
QByteArray ScreenReader::errors;

} // namespace

// One run of the program, read and driven as a screen reader user would,
// and what was found checked against what the screen shows.
TEST_F(ScreenReader, findsTheWindowsTheRegisterTheEntryDialogAndThePreviewAsTheScreenShowsThem)
{
    enum Check { Is, Among };
    struct Case {
        const char* key;
        const char* value;
        Check check;
    };
    const Case cases[] = {
        // The main window's buttons by name, the banner painted by hand, the link.
        {"button", "Inserisci", Among},
        {"button", "Modifica", Among},
        {"button", "Cancella", Among},
        {"button", "Stampa", Among},
        {"button", "Esci", Among},
        {"label", "Scadenzario", Among},
        {"link", "www.velmaro.example", Is},
        // The register as a table: its size, header captions, cells and footer sums.
        {"rows", "3", Is},
        {"columns", "9", Is},
        {"header.0", "D.Scad.", Is},
        {"header.1", "Descrizione", Is},
        {"header.5", "ATTIVO", Is},
        {"header.8", "S", Is},
        {"cell.0.0", "05/03/2030", Is},
        {"cell.0.1", "Affitto", Is},
        {"cell.2.5", "1000,25", Is},
        {"cell.1.7", "-20,50", Is},
        {"sum.ATTIVO", "1100,25", Is},
        {"sum.PASSIVO", "20,50", Is},
        {"sum.SALDO", "1079,75", Is},
        // Down from the first row: the second is focused, and told.
        {"selected_rows", "1", Is},
        {"focused_cell", "1.1", Is},
        {"told_focus", "Luce", Is},
        {"told_focus_row", "1", Is},
        // The entry dialog's fields by their captions, with what was typed.
        {"field.Data Scadenza", "15/07/2030", Is},
        {"field.Descrizione", "BOLLETTA ACQUA", Is},
        {"field.Num.Doc.", "42", Is},
        {"field.ATTIVO", "1234,5", Is},
        {"labelled_by.Data Scadenza", "Data Scadenza", Is},
        {"labelled_by.ATTIVO", "ATTIVO", Is},
        // The register after the entry.
        {"after.rows", "4", Is},
        {"after.cell.2.1", "BOLLETTA ACQUA", Is},
        {"after.cell.2.5", "1234,50", Is},
        {"after.sum.ATTIVO", "2334,75", Is},
        // "Stampa" opens its menu through its action; the preview's page reads line by line.
        {"stampa_action", "ShowMenu", Among},
        {"told_menu_item", "Stampa TOTALE", Is},
        {"preview_line", "05/03/2030 | Affitto | 7 | 01/03/2030 | 100,00 | 100,00 | 0,00", Among},
        {"preview_line", "15/07/2030 | BOLLETTA ACQUA | 42 | 01/01/1900 | 0,00 | 1234,50 | 0,00", Among},
        // The run ends as usual.
        {"exit", "0", Is},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        const QStringList found = seen->values(QString::fromLatin1(c.key));
        if (c.check == Among)
            EXPECT_TRUE(found.contains(QString::fromUtf8(c.value))) << "found: " << found.join(" / ").toStdString();
        else
            EXPECT_EQ(found.value(0, QStringLiteral("<not read>")).toStdString(), c.value);
    }
    EXPECT_FALSE(seen->value("preview_page").isEmpty()) << "the page shown is named";
    if (HasFailure()) ADD_FAILURE() << "what the program said:\n" << errors.toStdString();
}
