// "Stampa HTML (selezione)" from the main window's menu: the page of the
// grid as arranged, the desktop opener, the error box; and the page as a
// browser shows it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <initializer_list>

#include "fake_xdg_open.h"
#include "platform/grid/grid_view.h"
#include "platform/qt/grid/grid_widget.h"
#include "program_objects_fixture.h"

namespace {

using platform::grid::GridView;
using platform::grid::Line;
using platform::grid::LineKind;

// Grid column indexes, in the order of the header the page shows. They are used for groupBy and
// fieldOf.
enum Col { DScad, Descr, NDoc, DDoc, TDoc, Attivo, Passivo, Saldo, S };

class HtmlExportCommand : public ProgramObjects {
protected:
    void SetUp() override
    {
        ProgramObjects::SetUp();
        // The test needs the grid widget class for view() and grab().
        grid_ = qobject_cast<platform::qt::GridWidget*>(FFMAIN->cxGrid1);
        ASSERT_NE(grid_, nullptr) << "the main window shows no schedule grid";
        // A fixed size, the window shown and pending events processed give the grid a laid-out
        // geometry before any command or grab.
        FFMAIN->resize(1000, 600);
        FFMAIN->show();
        QApplication::processEvents();
    }

    GridView& view() { return grid_->view(); }

    // Values in field order: d_scadenza, descrizione, data_documento,
    // n_documento, t_documento, importo_attivo, importo_passivo, saldo,
    // t_inserimento.
    void add(std::initializer_list<const char*> values)
    {
        platform::MemTable& table = DM1->ScadData;
        table.append();
        int i = 0;
        for (const char* v : values) {
            // An empty string clears the field to null instead of storing empty text. This way
            // Acqua has no document number, which the filter in the grouping test relies on.
            if (*v)
                table.field(i).setAsString(v);
            else
                table.field(i).clear();
            ++i;
        }
        table.post();
    }

    void addRegister()
    {
        // Markup characters and a Latin-1 accented byte check escaping and encoding. The settled
        // rows are Affitto, Telefono and Acqua; Luce and Gas are unsettled.
        add({"01/06/2005", "Affitto <ufficio> & soci", "01/05/2005", "10", "100", "100", "0", "100", "S"});
        add({"01/06/2005", "Luce citt\xE0", "02/05/2005", "9", "20,5", "20,5", "0", "20,5", " "});
        add({"15/06/2005", "Gas", "03/05/2005", "2", "30,25", "0", "30,25", "-30,25", " "});
        add({"15/06/2005", "Telefono", "04/05/2005", "7", "12", "12", "0", "12", "S"});
        add({"30/06/2005", "Acqua", "05/05/2005", "", "", "0", "8", "-8", "S"});
    }

    QString pagePath() const { return QDir(programDir_.path()).filePath(QStringLiteral("ScadLst.html")); }

    QByteArray page() const
    {
        QFile f(pagePath());
        // An unreadable or absent page gives an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Picks the menu entry; answers an error box with OK, as a person would,
    // and returns its text (empty when none came up).
    QString runCommand()
    {
        QString boxText;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxText = box->text();
                // Records whether a busy cursor was still set while the box waited for an answer.
                busyUnderBox = QGuiApplication::overrideCursor() != nullptr;
                box->button(QMessageBox::Ok)->click();
            }
        });
        answer.start();
        // trigger blocks while the error box is modal, so the timer's OK is what lets it return.
        FFMAIN->StampaHTMLselezione1->trigger();
        answer.stop();
        return boxText;
    }

    platform::qt::GridWidget* grid_ = nullptr;
    bool busyUnderBox = false;
};

TEST_F(HtmlExportCommand, doesNothingOnAnEmptyRegister)
{
    FakeXdgOpen opener;
    EXPECT_EQ(runCommand(), QString());
    EXPECT_FALSE(QFileInfo::exists(pagePath()));
    EXPECT_TRUE(opener.settle().empty());
}

TEST_F(HtmlExportCommand, writesTheArrangedGridExpandsItAndOpensThePage)
{
    addRegister();
    // Groups by settled flag and then by due date, collapsed, to check that the export expands
    // every group.
    view().groupBy(S, 0);
    view().groupBy(DScad, 1);
    view().collapseAll();
    // The filter hides the rows without a document number.
    const int nDoc = view().fieldOf(NDoc);
    view().setFilter([nDoc](const platform::MemTable& t, platform::RowId row) { return !t.isNull(row, nDoc); });
    FakeXdgOpen opener;

    EXPECT_EQ(runCommand(), QString());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor goes with the work";

    const QByteArray html = page();
    EXPECT_TRUE(html.contains("Affitto &lt;ufficio&gt; &amp; soci"));
    EXPECT_TRUE(html.contains("Luce citt\xE0"));
    EXPECT_TRUE(html.contains(">Telefono\n") || html.contains(">Telefono<"));
    EXPECT_FALSE(html.contains("Acqua"));
    // The title carries the page path in the file system's encoding.
    EXPECT_TRUE(html.contains("<title>" + QFile::encodeName(pagePath()) + "</title>"));
    // Every group is open on screen afterwards.
    for (std::size_t i = 0; i < view().lineCount(); ++i) {
        const Line l = view().line(i);
        if (l.kind == LineKind::Group) {
            EXPECT_TRUE(view().expanded(l)) << view().groupText(l);
        }
    }
    // The bare name goes to the desktop, with the program folder as working folder.
    const auto calls = opener.waitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments, QStringList{QStringLiteral("ScadLst.html")});
    EXPECT_EQ(calls[0].workingDir, QFileInfo(programDir_.path()).canonicalFilePath());
}

TEST_F(HtmlExportCommand, showsTheErrorBoxAndOpensNothingWhenThePageCannotBeWritten)
{
    addRegister();
    // A folder in the page's place makes the write fail, so the command must stop at the error
    // box.
    ASSERT_TRUE(QDir().mkpath(pagePath()));  // a folder in the page's place
    FakeXdgOpen opener;

    const QString text = runCommand();

    EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot create file \"") + pagePath() + QStringLiteral("\". ")))
        << text.toStdString();
    EXPECT_FALSE(busyUnderBox) << "the box waits for the user, not the program";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(QFileInfo(pagePath()).isDir());
    EXPECT_TRUE(opener.settle().empty());
    // Nothing else, such as a partly written or temporary file, is left in the program folder.
    EXPECT_EQ(QDir(programDir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("ScadLst.html")});
}

// Runs headless Chromium on the page with a fresh profile in `work`;
// true when it finished.
bool runChromium(const QString& chromium, const QTemporaryDir& work, const QString& page, QStringList arguments)
{
    // The fixed flags come first, the caller's arguments after them and the page URL last. The
    // profile lives inside `work`, so every run starts with a fresh profile. The wait gives up
    // after two minutes.
    arguments = QStringList{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                            QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                            QStringLiteral("--disable-sync"), QStringLiteral("--no-first-run"),
                            QStringLiteral("--user-data-dir=") + work.filePath(QStringLiteral("profile"))}
                + arguments + QStringList{QUrl::fromLocalFile(page).toString()};
    QProcess browser;
    // The browser's error output goes to the test's own output, to help diagnose failures.
    browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    browser.start(chromium, arguments);
    return browser.waitForFinished(120000);
}

// The page in a real browser: headless Chromium prints it, and the printed
// text holds what the grid shows, accented letters and markup characters
// read right.
TEST_F(HtmlExportCommand, showsInTheBrowserWhatTheGridShows)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // A missing tool fails the test with the package to install.
    ASSERT_FALSE(chromium.isEmpty()) << "install Debian's chromium package";
    ASSERT_FALSE(pdftotext.isEmpty()) << "install poppler-utils";
    addRegister();
    view().groupBy(S, 0);
    FakeXdgOpen opener;
    EXPECT_EQ(runCommand(), QString());
    ASSERT_TRUE(QFileInfo::exists(pagePath()));

    QTemporaryDir work;
    const QString pdf = work.filePath(QStringLiteral("page.pdf"));
    ASSERT_TRUE(runChromium(chromium, work, pagePath(),
                            {QStringLiteral("--no-pdf-header-footer"), QStringLiteral("--print-to-pdf=") + pdf}));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    QProcess text;
    text.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    // Compared without blanks: how many blanks the text extraction puts
    // between cells depends on the fonts.
    auto blankless = [](const QStringList& lines) {
        QString out;
        for (const QString& line : lines) {
            QString text = line.simplified();
            text.remove(QLatin1Char(' '));
            if (!text.isEmpty())
                out += text + QLatin1Char('\n');
        }
        return out.toStdString();
    };

    // Worked sums: the unsettled group has 20,50 active and 30,25 passive, for a balance of -9,75.
    // The settled group has 100 + 12 + 0 = 112 active and 8 passive, for 104. The grand totals are
    // 132,50, 38,25 and 94,25. Acqua's empty number and T.Doc cells leave no text.
    const QStringList expected = {
        QStringLiteral("D.Scad. Descrizione N.Doc. D.Doc. T.Doc. ATTIVO PASSIVO SALDO"),
        QStringLiteral("- S :"),
        QStringLiteral("01/06/2005 Luce città 9 02/05/2005 20,50 20,50 0,00 20,50"),
        QStringLiteral("15/06/2005 Gas 2 03/05/2005 30,25 0,00 30,25 -30,25"),
        QStringLiteral("20,50 30,25 -9,75"),
        QStringLiteral("- S : S"),
        QStringLiteral("01/06/2005 Affitto <ufficio> & soci 10 01/05/2005 100,00 100,00 0,00 100,00"),
        QStringLiteral("15/06/2005 Telefono 7 04/05/2005 12,00 12,00 0,00 12,00"),
        QStringLiteral("30/06/2005 Acqua 05/05/2005 0,00 8,00 -8,00"),
        QStringLiteral("112,00 8,00 104,00"),
        QStringLiteral("132,50 38,25 94,25"),
    };
    EXPECT_EQ(blankless(shown.split(QLatin1Char('\n'))), blankless(expected)) << shown.toStdString();

    // With SCAD_SCREENSHOT_DIR set, the browser's view of the page beside a
    // grab of the grid, for the README.
    const QString shots = qEnvironmentVariable("SCAD_SCREENSHOT_DIR");
    // Without the variable the test stops here and takes no screenshots.
    if (shots.isEmpty())
        return;
    const QString gridShot = work.filePath(QStringLiteral("grid.png"));
    const QString pageShot = work.filePath(QStringLiteral("page.png"));
    ASSERT_TRUE(grid_->grab().save(gridShot));
    // The browser window is sized to the grid so the two images have the same height.
    ASSERT_TRUE(runChromium(chromium, work, pagePath(),
                            {QStringLiteral("--hide-scrollbars"),
                             QStringLiteral("--window-size=%1,%2").arg(grid_->width()).arg(grid_->height()),
                             QStringLiteral("--screenshot=") + pageShot}));
    QProcess join;
    // ImageMagick's convert puts an 8-pixel white border around the grid image and joins it side
    // by side with the page screenshot.
    join.start(QStringLiteral("convert"), {gridShot, QStringLiteral("-bordercolor"), QStringLiteral("white"),
                                           QStringLiteral("-border"), QStringLiteral("8"), pageShot,
                                           QStringLiteral("+append"), QDir(shots).filePath(QStringLiteral("html_export.png"))});
    ASSERT_TRUE(join.waitForFinished(60000));
    EXPECT_EQ(join.exitCode(), 0) << join.readAllStandardError().toStdString();
}

} // namespace
