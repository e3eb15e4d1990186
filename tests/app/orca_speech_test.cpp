// A day's work on the register with the desktop's screen reader, Orca: the
// real program on a virtual X display with the accessibility bus, driven by
// the keyboard alone (orca_day.py), and what Orca says after each task
// compared with what the user must hear.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "virtual_desktop.h"

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kDriver = QStringLiteral(SCAD_TEST_DATA "/orca_day.py");

const char* const kHeader = "d_scadenza\tdescrizione\tdata_documento\tn_documento\tt_documento\timporto_attivo\t"
                            "importo_passivo\tsaldo\tt_inserimento\tNumScad\r\n";

// Forty entries, one a day from 1 January 2030, so that the last ones lie
// below the first screen; entry 38 is the only water bill, and entries 10
// and 11 fall due on the same day.
QByteArray registerFile()
{
    QByteArray data = kHeader;
    for (int i = 1; i <= 40; ++i) {
        const int day = i == 11 ? 10 : i;
        const QByteArray date = QByteArray::number(day <= 31 ? day : day - 31).rightJustified(2, '0') + "/" +
                                (day <= 31 ? "01" : "02") + "/2030";
        const QByteArray text = i == 38 ? "BOLLETTA ACQUA" : "RIGA " + QByteArray::number(i);
        const QByteArray active = QByteArray::number(i * 10) + ",00";
        const QByteArray passive = i % 2 ? "0,00" : QByteArray::number(i) + ",50";
        const QByteArray number = i % 3 ? QByteArray::number(100 + i) : QByteArray();
        data += date + "\t" + text + "\t01/01/1900\t" + number + "\t0,00\t" + active + "\t" + passive + "\t\t \t30010" +
                QByteArray::number(100000 + i) + "\r\n";
    }
    return data;
}

// A register of `rows` entries, one a day from 1 January 2030 through ten
// years and round again, "RIGA n" each.
QByteArray largeRegisterFile(int rows)
{
    QByteArray data = kHeader;
    data.reserve(rows * 80);
    const QDate first(2030, 1, 1);
    for (int i = 1; i <= rows; ++i) {
        const QByteArray date = first.addDays((i - 1) % 3650).toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
        data += date + "\tRIGA " + QByteArray::number(i) + "\t01/01/1900\t" + QByteArray::number(i) + "\t0,00\t" +
                QByteArray::number(i % 1000) + ",00\t0,00\t\t \t30010" + QByteArray::number(100000 + i) + "\r\n";
    }
    return data;
}

// A task: the keys pressed (xdotool names) and a part of what Orca must say
// after them, within `seconds` of the last key when given (20 otherwise).
// The tasks run in order on one run of the program.
struct Task {
    const char* name;
    const char* keys;
    const char* heard;
    int seconds = 0;
};

// Files beside the register: name and bytes.
using Files = std::vector<std::pair<QString, QByteArray>>;

void expectHeard(const std::vector<Task>& tasks, const QByteArray& registerData = registerFile(), const Files& files = {})
{
    ASSERT_TRUE(QFileInfo(kPython).isExecutable());
    for (const char* tool : {"orca", "speech-dispatcher", "dbus-run-session"})
        ASSERT_FALSE(findTool(tool).isEmpty()) << "no " << tool;
    ASSERT_TRUE(QFileInfo::exists("/usr/lib/speech-dispatcher-modules/sd_dummy")) << "no speech-dispatcher dummy module";

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString exe = folder.filePath("scadenzario");
    ASSERT_TRUE(QFile::copy(QStringLiteral(SCAD_EXE), exe));
    QFile data(folder.filePath("Scaddata.dat"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write(registerData);
    data.close();
    for (const auto& [name, bytes] : files) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QFile list(folder.filePath("tasks.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    for (const Task& t : tasks)
        list.write(QByteArray(t.name) + "\t" + t.keys + "\t" + t.heard +
                   (t.seconds > 0 ? "\t" + QByteArray::number(t.seconds) : QByteArray()) + "\n");
    list.close();
    QDir(folder.path()).mkdir("orca");

    VirtualDesktop desktop;
    ASSERT_TRUE(desktop.start()) << "no virtual display";
    QProcess driver;
    QProcessEnvironment env = desktop.environment();
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("AT_SPI_BUS_ADDRESS");
    driver.setProcessEnvironment(env);
    driver.setWorkingDirectory(folder.path());
    driver.start(findTool("dbus-run-session"),
                 {"--", kPython, kDriver, exe, folder.filePath("orca"), folder.filePath("tasks.txt")});
    ASSERT_TRUE(driver.waitForStarted(10000));
    if (!driver.waitForFinished(420000)) {
        driver.kill();
        driver.waitForFinished(5000);
    }
    QMap<QString, QString> heard;
    const QByteArray output = driver.readAllStandardOutput();
    for (const QByteArray& line : output.split('\n')) {
        const int tab = static_cast<int>(line.indexOf('\t'));
        if (tab > 0) heard.insert(QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
    }
    ASSERT_FALSE(heard.contains("missing")) << heard.value("missing").toStdString() << "\n"
                                            << driver.readAllStandardError().toStdString();
    for (const Task& t : tasks) {
        // Orca's utterances (a cell each, ending in a full stop) as one text.
        QString said = heard.value(QString::fromLatin1(t.name));
        said.replace(QStringLiteral(". | "), QStringLiteral(" ")).replace(QStringLiteral(" | "), QStringLiteral(" "));
        EXPECT_TRUE(said.contains(QString::fromUtf8(t.heard)))
            << t.name << " (" << t.keys << "): expected \"" << t.heard << "\", Orca said: " << said.toStdString();
    }
    EXPECT_EQ(heard.value("exit").toStdString(), "0");
    if (::testing::Test::HasFailure()) {
        QFile log(folder.filePath("orca/orca.log"));
        if (log.open(QIODevice::ReadOnly)) {
            const QString name = QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
            QFile keep(QDir::temp().filePath(QStringLiteral("orca_speech_%1.log").arg(name)));
            if (keep.open(QIODevice::WriteOnly)) keep.write(log.readAll());
            ADD_FAILURE() << "Orca's log kept in " << keep.fileName().toStdString() << "\nall heard:\n"
                          << output.toStdString();
        }
    }
}

} // namespace

// The register read: rows, totals, a filter on and off, a sort, a group's
// sums, and the calculator of the entry dialog.
TEST(OrcaSpeech, readsTheRegisterFiltersSortsGroupsAndTheCalculator)
{
    expectHeard({
        // Into the register: the first row, every cell of it, an empty one as "vuoto".
        {"first_row", "shift+Tab", "01/01/2030 RIGA 1 101 01/01/1900 0,00 10,00 0,00 vuoto vuoto"},
        {"empty_cell", "Down Down", "03/01/2030 RIGA 3 vuoto 01/01/1900"},
        // The last rows, below the first screen, each read whole.
        {"end", "End", "09/02/2030 RIGA 40 140 01/01/1900 0,00 400,00 40,50"},
        {"up", "Up", "08/02/2030 RIGA 39 vuoto 01/01/1900 0,00 390,00 0,00"},
        {"up_again", "Up", "07/02/2030 BOLLETTA ACQUA 138"},
        {"totals", "F2", "Totali, ATTIVO 8200,00, PASSIVO 430,00"},
        // A filter on a description: the row and the filter said, then the filtered totals.
        {"filter_open", "Right F4", "BOLLETTA"},
        {"filter_set", "b o l l Return", "Filtro: "},
        {"filter_totals", "F2", "Totali, ATTIVO 380,00"},
        {"filter_off", "shift+F4", "Nessun filtro"},
        {"row_after_filter", "Down", "RIGA"},
        // Sorting by amount from the keyboard.
        {"sort", "Right Right Right Right F5", "Ordinamento: ATTIVO crescente"},
        {"sort_down", "F5", "Ordinamento: ATTIVO decrescente"},
        {"sorted_first_row", "Home", "09/02/2030 RIGA 40"},
        // Grouping by due date: a group row reads its sums with their captions.
        {"group", "Home Left Left Left Left Left F6", "Raggruppamento: D.Scad."},
        {"group_sums", "Home Down Down Down Down Down Down Down Down Down",
         "D.Scad. : 10/01/2030, ATTIVO 210,00, PASSIVO 10,50"},
        {"ungroup", "shift+F6", "Nessun raggruppamento"},
        // The filter box after the grid: Tab reaches it, Enter on its first button removes the filter.
        // (The column taken out of the grouping went back last.)
        {"filter_again_open", "Left Left Left Left Left Left Left Left F4", "Elenco"},
        {"filter_again", "b o l l Return", "Filtro: "},
        {"filter_box", "Tab", "Togli il filtro"},
        // The row the filter showed stays the focused one once the filter goes.
        {"filter_box_remove", "Return", "BOLLETTA ACQUA 138 01/01/1900"},
        // The calculator of the document total in the entry dialog: the display read, the result stored.
        {"entry", "Tab Return", "Data Scadenza"},
        {"calculator", "Tab Tab Tab Tab F4", "Calcolatrice"},
        {"calculator_typed", "1 2 plus 3", "3 barra di stato"},
        {"calculator_result", "equal", "15"},
        {"entry_left", "Tab Tab Tab Tab Tab space", "Inserisci"},
    });
}

// An entry inserted (its date moved in the calendar), found through a
// filter, modified and deleted through the dialogs, the filter builder,
// then the whole register read in the print preview and, exported, in the
// browser.
TEST(OrcaSpeech, insertsFindsModifiesAndDeletesAnEntryAndReadsThePreview)
{
    for (const char* tool : {"chromium", "xdg-open"}) ASSERT_FALSE(findTool(tool).isEmpty()) << "no " << tool;
    expectHeard({
        // From "Inserisci": a new entry typed field by field, confirmed, the series left.
        {"insert_open", "Return", "INSERIMENTO/MODIFICA SCADENZA dialogo Data Scadenza"},
        // The calendar on the date typed: each move says the date whole.
        {"calendar", "1 5 slash 0 3 slash 2 0 3 0 F4", "venerdì 15 marzo 2030"},
        {"calendar_move", "Right", "sabato 16 marzo 2030"},
        {"calendar_month", "Next", "martedì 16 aprile 2030"},
        {"calendar_closed", "Escape", "15/03/2030"},
        {"insert_fill", "Tab n u o v a space v o c e Tab Tab Tab Tab 1 2 3 comma 4 5", "ATTIVO"},
        {"insert_confirm", "Tab Tab Tab space", "Conferma pulsante"},
        {"insert_leave", "shift+Tab space", "Inserisci pulsante"},
        {"register", "shift+Tab", "tabella con 41 righe"},
        // Found through a filter on its description, read whole.
        {"find_open", "Right F4", "Elenco"},
        {"find", "n u o v Return", "15/03/2030 NUOVA VOCE vuoto 01/01/1900 0,00 123,45 0,00 123,45 vuoto"},
        // Modified: its amount typed over in the dialog, then read again in the grid.
        {"modify_button", "Tab Tab Tab Tab Tab Tab Tab", "Modifica pulsante"},
        {"modify_open", "space", "INSERIMENTO/MODIFICA SCADENZA"},
        {"modify_amount", "Tab Tab Tab Tab Tab Tab 5 0 0", "ATTIVO"},
        {"modify_confirm", "Tab Tab Tab space", "Modifica pulsante"},
        {"modified", "shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab",
         "15/03/2030 NUOVA VOCE vuoto 01/01/1900 0,00 500,00 0,00 500,00"},
        // Deleted after the question, the filter removed from its box: the totals are the first ones.
        {"delete_button", "Tab Tab Tab Tab Tab Tab Tab Tab", "Cancella pulsante"},
        {"delete_asked", "space", "Confermi cancellazione scadenza ?"},
        {"deleted", "Return", "Cancella pulsante"},
        {"filter_box", "shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab", "Togli il filtro"},
        // The filter builder by keys alone: a condition's field changed
        // (the focus stays on it), the amount field, a filter file opened.
        {"builder_button", "Tab Tab Tab Tab", "Filtra... pulsante"},
        {"builder", "space", "Generazione filtro - [untitled.flt] dialogo OK pulsante"},
        {"builder_field", "Tab Tab Tab Tab Tab", "Descrizione casella combinata campo della condizione"},
        {"field_changed", "Down Down Down Down", "ATTIVO casella combinata"},
        {"amount_field", "Tab Tab", "ATTIVO, primo valore"},
        {"open_button", "Tab Tab", "Apri... pulsante"},
        {"open_dialog", "space", "dialogo"},
        {"opened", "a t t i v o period f l t Return", "Apri... pulsante"},
        {"after_open", "Tab", "Salva come... pulsante"},
        {"builder_closed", "Escape", "Filtra... pulsante"},
        {"filter_box_again", "shift+Tab shift+Tab shift+Tab shift+Tab", "Togli il filtro"},
        {"filter_removed", "Return", "Nessun filtro"},
        {"totals", "F2", "Totali, ATTIVO 8200,00, PASSIVO 430,00"},
        // The preview from the print menu: its page read line by line, then all of it.
        {"print_button", "Tab Tab Tab Tab", "Stampa pulsante"},
        {"print_menu", "alt+Down", "Stampa TOTALE"},
        {"preview", "Return", "documento STAMPA SCADENZARIO: Totale"},
        {"preview_heading", "Down", "Scadenza Descrizione Numero/Data/Totale Documento Attivo Passivo"},
        {"preview_line", "Down", "01/01/2030 RIGA 1 101 01/01/1900 0,00 10,00 0,00"},
        {"preview_say_all", "KP_Add", "09/02/2030 RIGA 40 140 01/01/1900 0,00 400,00 40,50"},
        // The grid exported from the same menu opens in the browser: its
        // table read cell by cell, each new column with its header.
        {"preview_closed", "alt+F4", "Stampa pulsante"},
        {"export", "alt+Down Down Return", "La pagina ha 1 tabella"},
        {"page_table", "t", "tabella con 42 righe 9 colonne D.Scad. intestazione di colonna"},
        {"page_first_row", "alt+shift+Down", "01/01/2030 Riga 2, colonna 1"},
        {"page_next_column", "alt+shift+Right", "Descrizione RIGA 1"},
        {"page_amount", "alt+shift+Right alt+shift+Right alt+shift+Right alt+shift+Right", "ATTIVO 10,00"},
        },
        registerFile(),
        {{QStringLiteral("attivo.flt"), "SCADENZARIO-FILTER 1\nGROUP AND\nCOND importo_attivo EQUAL AMOUNT 500\nEND\n"}});
}

// A register of 100,000 entries by keys alone: flat review answers the next
// key at once, two groupings one inside the other, and the preview's pages
// and commands.
TEST(OrcaSpeech, readsALargeRegisterInFlatReviewGroupsItTwiceAndTurnsThePreviewsPages)
{
    expectHeard(
        {
            {"register", "shift+Tab", "tabella con 100000 righe"},
            // Flat review: the focused row's line, then the next one, at once.
            {"review_line", "KP_Up", "RIGA 1", 10},
            {"review_next", "KP_Page_Up", "RIGA 3651", 1},
            {"review_left", "Down", "RIGA 3651"},
            // Two groupings, one inside the other, by F6 twice.
            {"group", "Home F6", "Raggruppamento: D.Scad."},
            {"group_inside", "F6", "Raggruppamento: D.Scad., Descrizione"},
            {"ungroup", "shift+F6 shift+F6", "Nessun raggruppamento"},
            // The preview: each page turn says its page, and Tab reaches the commands.
            {"print_button", "Tab Tab Tab Tab", "Stampa pulsante"},
            {"print_menu", "alt+Down", "Stampa TOTALE"},
            {"preview", "Return", "Page 1 of", 30},
            {"page_next", "Next", "Page 2 of"},
            {"page_last", "End", "Page 1819 of 1819"},
            {"page_first", "Home", "Page 1 of 1819"},
            {"printer_setup", "Tab Tab Tab Tab Tab Tab", "Printer setup pulsante"},
            {"print", "Tab", "Print pulsante"},
            {"save", "Tab", "Save Report pulsante"},
            {"load", "Tab", "Load Report pulsante"},
            {"preview_closed", "alt+F4", "Stampa pulsante"},
        },
        largeRegisterFile(100000));
}
