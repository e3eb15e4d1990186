// The print preview of the register: how it opens, its status bar, its keys,
// printing the table as it is now, saving and loading pages, and the main
// window's "Stampa TOTALE".
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "answer_modal.h"
#include "data/scad_fields.h"
#include "ui/report/report_form.h"
#include "platform/qt/report/print_progress.h"
#include "platform/qt/report/report_preview.h"
#include "program_objects_fixture.h"

namespace {

using namespace platform;

// Adds count rows in one bulk load: row n is due n days after 1 January 2030, described as the
// prefix followed by n, with n as its active amount.
void addRows(MemTable& table, int count, const std::string& prefix = "Riga ")
{
    table.beginBulkLoad();
    for (int n = 1; n <= count; ++n) {
        table.append();
        table.field(scad::kDScadenza).setAsDate(makeDate(2030, 1, 1) + n);
        table.field(scad::kDescrizione).setAsString(prefix + std::to_string(n));
        table.field(scad::kImportoAttivo).setAsAmount(n);
        table.post();
    }
    table.endBulkLoad();
}

// The text of a PDF laid out as on the page; any failure gives empty or partial text, which the
// checks then reject.
QString pdfText(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Each test has its own table, report form and temporary folder; the form is pointed at the table
// before any test runs.
class ReportPreviewTest : public ::testing::Test {
protected:
    ReportPreviewTest() : table(scad::scheduleFields())
    {
        setCurrentRegional(RegionalSettings::italian());
        scad::setUpScheduleTable(table);
        table.open();
        form.setTable(&table);
    }

    // Opens the preview as "Stampa TOTALE" does, runs `check` on it once
    // its run has finished, then closes it; ApriAnteprima must return then.
    void withPreview(const std::function<void(qt::ReportPreview&)>& check)
    {
        bool checked = false;
        // Queued so that it runs from the event loop ApriAnteprima keeps turning while the preview
        // is open, by which time the preview exists.
        QTimer::singleShot(0, [&] {
            qt::ReportPreview* preview = form.preview();
            ASSERT_TRUE(preview);
            // Waits for the run to finish so the check sees the complete pages.
            while (preview->running())
                QApplication::processEvents();
            check(*preview);
            checked = true;
            // The check may already have closed the preview, as the Esc test does.
            if (form.preview())
                form.preview()->close();
        });
        form.ApriAnteprima();
        EXPECT_TRUE(checked);
        EXPECT_FALSE(form.preview());
    }

    MemTable table;
    TFFQRSTSCAD form;
    QTemporaryDir dir;
};

TEST_F(ReportPreviewTest, opensMaximisedOnTheFirstPageAtActualSizeAndLeavesTheTableOnItsLastRow)
{
    // 120 rows make three pages; starting from the first row shows that the run moves the cursor
    // to the last one, position 119.
    addRows(table, 120);
    table.first();
    withPreview([&](qt::ReportPreview& preview) {
        EXPECT_EQ(preview.windowTitle(), QStringLiteral("STAMPA SCADENZARIO"));
        EXPECT_TRUE(preview.isMaximized() || preview.windowState().testFlag(Qt::WindowMaximized));
        EXPECT_FALSE(preview.isModal());
        EXPECT_EQ(preview.currentPage(), 0u);
        EXPECT_DOUBLE_EQ(preview.zoom(), 1.0);
        EXPECT_TRUE(preview.command(QStringLiteral("Zoom to width"))->isChecked());
        EXPECT_EQ(preview.pageText(), QStringLiteral("Page 1 of 3"));
        EXPECT_EQ(preview.progressText(), QString());
        for (const char* hint : {"Zoom to fit", "100%", "Zoom to width", "First page", "Previous page", "Next page",
                                 "Last page", "Printer setup", "Print", "Save Report", "Load Report", "&Close"}) {
            SCOPED_TRACE(hint);
            QAction* action = preview.command(QString::fromLatin1(hint));
            ASSERT_TRUE(action);
            // Each tooltip is the command's name without its mnemonic ampersand, so "&Close" shows
            // "Close".
            EXPECT_EQ(action->toolTip(), QString::fromLatin1(hint).remove(QLatin1Char('&')));
        }
        EXPECT_TRUE(preview.command(QStringLiteral("Print"))->isEnabled());
    });
    EXPECT_EQ(table.currentPosition(), 119u);
}

// PageDown and PageUp stop at the last and first pages, End and Home jump there, and so do
// Ctrl+PageDown and Ctrl+PageUp.
TEST_F(ReportPreviewTest, keysTurnThePagesAndEscCloses)
{
    addRows(table, 250);  // five pages
    withPreview([&](qt::ReportPreview& preview) {
        preview.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
        struct Key {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            std::size_t page;
        };
        const Key keys[] = {
            {Qt::Key_PageDown, Qt::NoModifier, 1}, {Qt::Key_PageDown, Qt::NoModifier, 2},
            {Qt::Key_PageUp, Qt::NoModifier, 1},   {Qt::Key_End, Qt::NoModifier, 4},
            {Qt::Key_PageDown, Qt::NoModifier, 4}, {Qt::Key_Home, Qt::NoModifier, 0},
            {Qt::Key_PageUp, Qt::NoModifier, 0},   {Qt::Key_PageDown, Qt::ControlModifier, 4},
            {Qt::Key_PageUp, Qt::ControlModifier, 0},
        };
        for (const Key& k : keys) {
            QTest::keyClick(&preview, k.key, k.modifiers);
            EXPECT_EQ(preview.currentPage(), k.page) << QKeySequence(k.key | k.modifiers).toString().toStdString();
        }
        // The last key left the first page current.
        EXPECT_EQ(preview.pageText(), QStringLiteral("Page 1 of 5"));
        QTest::keyClick(&preview, Qt::Key_Escape);
    });
}

// 100000 rows take 50 on the first page and 55 on each other one: 50 + 55 × 1818 = 100040 is the
// first total to hold them all, so there are 1819 pages.
TEST_F(ReportPreviewTest, pagesFillInWhileTheRunGoesOnWithProgressInStepsOfFive)
{
    // Large enough that the run takes several slices even on an idle machine.
    addRows(table, 100000);
    QStringList progress;
    bool sawRunning = false;
    QTimer::singleShot(0, [&] {
        qt::ReportPreview* preview = form.preview();
        ASSERT_TRUE(preview);
        // When the queued call runs, the run is still going, yet pages are already there, while
        // printing and printer setup wait for the run to end.
        EXPECT_GE(preview->pageCount(), 2u);  // the first page is there at once
        sawRunning = preview->running();
        EXPECT_FALSE(preview->command(QStringLiteral("Print"))->isEnabled());
        EXPECT_FALSE(preview->command(QStringLiteral("Printer setup"))->isEnabled());
        while (preview->running()) {
            QApplication::processEvents();
            // Records each distinct progress text in the order it was seen.
            if (progress.isEmpty() || progress.back() != preview->progressText())
                progress << preview->progressText();
        }
        EXPECT_TRUE(preview->command(QStringLiteral("Print"))->isEnabled());
        EXPECT_EQ(preview->pageText(), QStringLiteral("Page 1 of 1819"));
        preview->close();
    });
    form.ApriAnteprima();
    ASSERT_TRUE(sawRunning);
    ASSERT_GE(progress.size(), 1);
    // The text is cleared when the run ends.
    EXPECT_EQ(progress.back(), QString());
    int last = 0;
    for (const QString& text : progress) {
        if (text.isEmpty())
            continue;
        ASSERT_TRUE(text.endsWith(QLatin1Char('%'))) << text.toStdString();
        const int percent = text.chopped(1).toInt();
        // Each shown percentage is at least 5 above the one before it; the first is at least 5.
        EXPECT_GE(percent - last, 5) << text.toStdString();
        last = percent;
    }
}

TEST_F(ReportPreviewTest, printWithoutAPrinterShowsNothingAndTellsAScreenReaderWhy)
{
    // A print server nobody answers on: the desktop has no printer. Each
    // test runs in a process of its own, so no earlier look at the
    // printers is cached.
    qputenv("CUPS_SERVER", dir.filePath(QStringLiteral("no-cups.sock")).toLocal8Bit());
    // Without these the test would not be about a desktop with no printer.
    ASSERT_TRUE(QPrinterInfo::availablePrinters().isEmpty());
    ASSERT_TRUE(QPrinterInfo::defaultPrinterName().isEmpty());
    addRows(table, 3);
    withPreview([&](qt::ReportPreview& preview) {
        const auto before = QApplication::topLevelWidgets().size();
        // Pressed from the keyboard: the button in the Tab order has the focus.
        QWidget* button = preview.findChild<QToolBar*>()->widgetForAction(preview.command(QStringLiteral("Print")));
        ASSERT_TRUE(button);
        // The toolbar's Print button is reached by Tab only.
        EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);
        button->setFocus();
        preview.command(QStringLiteral("Print"))->trigger();
        // No dialog or other window appears, modal or not.
        EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
        EXPECT_FALSE(QApplication::activeModalWidget());
        // Only a screen reader hears why, with the button.
        EXPECT_EQ(button->accessibleDescription().toStdString(),
                  "Nessuna stampante predefinita: sceglierne una, o un file, con \"Printer setup\".");
    });
}

// The folder the CUPS PDF printer writes into for this user: "Out" in its
// settings, where ${HOME} and ${USER} stand for the user's own.
QString cupsPdfFolder()
{
    // Returns an empty string when the user has no entry; otherwise it starts from
    // /var/spool/cups-pdf/${USER}, lets each line beginning with "Out " replace that, so the last
    // one wins, and then fills both placeholders from the user's entry.
    const passwd* user = ::getpwuid(::getuid());
    if (!user) return {};
    QString out = QStringLiteral("/var/spool/cups-pdf/${USER}");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly))
        for (const QByteArray& line : conf.readAll().split('\n'))
            if (line.startsWith("Out ")) out = QString::fromLocal8Bit(line.mid(4).trimmed());
    out.replace(QStringLiteral("${HOME}"), QString::fromLocal8Bit(user->pw_dir));
    out.replace(QStringLiteral("${USER}"), QString::fromLocal8Bit(user->pw_name));
    return out;
}

// The test set-up gives the desktop a CUPS printer that writes PDF files.
bool pdfPrinterIsTheDefault()
{
    // A null default means no printer at all; otherwise its make and model must name CUPS-PDF.
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    return !printer.isNull() && printer.makeAndModel().contains(QStringLiteral("CUPS-PDF"));
}

// The files the PDF printer makes of the report's jobs.
const QStringList kPrintedPattern{QStringLiteral("STAMPA_SCADENZARIO*.pdf")};

TEST_F(ReportPreviewTest, printGoesToTheDesktopsPrinterAsOneJobNamedAfterTheReport)
{
    // Skipped rather than failed when the set-up's PDF printer is not the default.
    if (!pdfPrinterIsTheDefault())
        GTEST_SKIP() << "the desktop's default printer is not the CUPS PDF printer of the test set-up";
    QDir out(cupsPdfFolder());
    // Old report files are removed so that the single file found below is this test's job.
    for (const QString& old : out.entryList(kPrintedPattern, QDir::Files)) out.remove(old);

    addRows(table, 60);
    withPreview([&](qt::ReportPreview& preview) { preview.command(QStringLiteral("Print"))->trigger(); });

    // The job goes through the print server; its file appears when it is done.
    QStringList printed;
    // Polls every 100 ms, for up to 60 seconds, until the file appears.
    for (int i = 0; i < 600 && printed.isEmpty(); ++i) {
        QTest::qWait(100);
        printed = out.entryList(kPrintedPattern, QDir::Files);
    }
    ASSERT_EQ(printed.size(), 1) << "one job named after the report, in " << out.path().toStdString();
    // The print server turns the fonts into pictures of letters, so the
    // text cannot be read back; the job's title and pages can.
    QString info;
    // The file may appear before it is complete, so pdfinfo is retried for up to 5 seconds until
    // it reports a page count.
    for (int i = 0; i < 50 && !info.contains(QStringLiteral("Pages:")); ++i) {
        QTest::qWait(100);
        QProcess pdfinfo;
        pdfinfo.start(QStringLiteral("pdfinfo"), {out.filePath(printed[0])});
        pdfinfo.waitForFinished(30000);
        info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
    }
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title: +\\(?STAMPA SCADENZARIO\\)?\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages: +2\n"))))
        << "50 rows on the first page, the rest on the second\n" << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
    out.remove(printed[0]);
}

// The newest job on the print server named after the report: its id and
// state (0: none).
std::pair<int, ipp_jstate_t> newestReportJob()
{
    // Scans every job the print server lists, finished ones included, and keeps the one with the
    // highest id whose title is exactly STAMPA SCADENZARIO; with none it returns id 0 and the
    // pending state.
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::pair<int, ipp_jstate_t> newest{0, IPP_JSTATE_PENDING};
    for (int i = 0; i < count; ++i)
        if (jobs[i].title && std::string_view(jobs[i].title) == "STAMPA SCADENZARIO" && jobs[i].id > newest.first)
            newest = {jobs[i].id, jobs[i].state};
    // The job list from cupsGetJobs2 belongs to the caller and is freed here.
    cupsFreeJobs(count, jobs);
    return newest;
}

// A long print is cancelled from its progress window at 25 percent or more; the window must stay
// on top without blocking anything, and the print server must end with the job cancelled and no
// file written.
TEST_F(ReportPreviewTest, cancelTakesTheWholeJobBackAndThePrintBlocksNothing)
{
    if (!pdfPrinterIsTheDefault())
        GTEST_SKIP() << "the desktop's default printer is not the CUPS PDF printer of the test set-up";
    QDir out(cupsPdfFolder());
    for (const QString& old : out.entryList(kPrintedPattern, QDir::Files)) out.remove(old);
    const int jobBefore = newestReportJob().first;

    addRows(table, 20000);  // 364 pages
    // What the watcher saw: whether the progress window showed, stayed on top, was modal or came
    // with a modal, or found the preview disabled; the percentage at which it cancelled, -1 until
    // then; and the newest report job at that moment.
    struct Seen {
        bool window = false, onTop = false, modal = false, blocked = false;
        int cancelledAt = -1;
        int jobWhilePrinting = 0;
    } seen;
    QTimer watcher;
    watcher.setInterval(10);
    // Every 10 ms, looks at each visible progress window until the cancel has been made; after
    // that cancelledAt is non-negative and nothing more is recorded.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<qt::PrintProgressWindow*>(w);
            if (!progress || !progress->isVisible() || seen.cancelledAt >= 0)
                continue;
            seen.window = true;
            seen.onTop = progress->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            seen.modal = seen.modal || progress->isModal() || QApplication::activeModalWidget();
            seen.blocked = seen.blocked || !form.preview()->isEnabled();
            if (progress->progress() >= 25) {
                // The job id is read before the cancel, while the job is still being made.
                seen.jobWhilePrinting = newestReportJob().first;
                seen.cancelledAt = progress->progress();
                QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
            }
        }
    });
    withPreview([&](qt::ReportPreview& preview) {
        // The watcher can fire while trigger() runs only if printing keeps the event loop turning;
        // seen.window below checks that it did.
        watcher.start();
        preview.command(QStringLiteral("Print"))->trigger();
        watcher.stop();
        EXPECT_FALSE(preview.printing());
        EXPECT_TRUE(preview.command(QStringLiteral("Print"))->isEnabled());
    });
    ASSERT_TRUE(seen.window) << "the printing-progress window showed";
    EXPECT_TRUE(seen.onTop);
    EXPECT_FALSE(seen.modal) << "the progress window blocks nothing";
    EXPECT_FALSE(seen.blocked);
    ASSERT_GE(seen.cancelledAt, 25);
    EXPECT_LT(seen.cancelledAt, 100);
    EXPECT_GT(seen.jobWhilePrinting, jobBefore) << "the job is on the print server while it is made";

    // The job is cancelled on the print server and nothing of it is printed.
    std::pair<int, ipp_jstate_t> job;
    // Polls for up to 5 seconds for the server to report the job as cancelled.
    for (int i = 0; i < 50; ++i) {
        job = newestReportJob();
        if (job.first == seen.jobWhilePrinting && job.second == IPP_JSTATE_CANCELED) break;
        QTest::qWait(100);
    }
    EXPECT_EQ(job.first, seen.jobWhilePrinting);
    EXPECT_EQ(job.second, IPP_JSTATE_CANCELED);
    // A further 1.5 seconds for any stray output to land before the folder is checked empty.
    QTest::qWait(1500);
    EXPECT_EQ(out.entryList(kPrintedPattern, QDir::Files), QStringList()) << "no output in " << out.path().toStdString();
}

// The printer fields are set as Printer setup would store them for printing into a file, with
// pages 2 to 3 chosen.
TEST_F(ReportPreviewTest, printRunsTheReportAgainOnTheTableAsItIsNowWithinTheChosenRange)
{
    addRows(table, 120);
    const QString output = dir.filePath(QStringLiteral("printed.pdf"));
    // What "Printer setup" stores when the user prints into a file, pages 2 to 3.
    form.QRSTScad.printer.outputFileName = output.toStdString();
    form.QRSTScad.printer.firstPage = 2;
    form.QRSTScad.printer.lastPage = 3;
    withPreview([&](qt::ReportPreview& preview) {
        // Changes the last row, Riga 120, while the preview shows the earlier run; page(2) on
        // screen, the third page, still holds the old wording.
        table.last();
        table.edit();
        table.field(scad::kDescrizione).setAsString("Cambiata dopo l'anteprima");
        table.post();
        preview.command(QStringLiteral("Print"))->trigger();
        // the pages on screen stay as they were
        EXPECT_EQ(preview.page(2).plainText().find("Cambiata"), std::string::npos);
    });
    const QString text = pdfText(output);
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2) << text.toStdString();
    // Printed page 2 starts at row 51, due 51 days after 1 January, on 21/02/2030.
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("^\\s*21/02/2030\\s+Riga 51\\s"))))
        << pages[0].left(200).toStdString();
    // Printed page 3 comes from the new run, so it carries the changed description and no longer
    // Riga 120.
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Cambiata dopo l'anteprima")));
    EXPECT_FALSE(text.contains(QStringLiteral("Riga 120")));
}

// Pages saved as a page file come back unchanged and print as saved, even after the table has
// changed; a PDF is refused as a page file.
TEST_F(ReportPreviewTest, savedPagesLoadBackAndPrintAsTheyStand)
{
    addRows(table, 60);
    const QString saved = dir.filePath(QStringLiteral("pages.srp"));
    const QString asPdf = dir.filePath(QStringLiteral("pages.pdf"));
    std::string firstPage;
    withPreview([&](qt::ReportPreview& preview) {
        // Saved twice: as .srp to load back and as .pdf to read with pdftotext.
        const platform::FileResult<void> asPages = preview.saveReportTo(saved);
        EXPECT_TRUE(asPages.ok()) << asPages.error().message;
        const platform::FileResult<void> asDocument = preview.saveReportTo(asPdf);
        EXPECT_TRUE(asDocument.ok()) << asDocument.error().message;
        firstPage = preview.page(0).plainText();
    });
    EXPECT_TRUE(pdfText(asPdf).contains(QStringLiteral("Riga 60")));

    // The reopened table gets five "Altra" rows, one page's worth, which the failed load below
    // leaves on show.
    table.close();
    table.open();
    addRows(table, 5, "Altra ");
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    form.QRSTScad.printer.outputFileName = printed.toStdString();
    withPreview([&](qt::ReportPreview& preview) {
        const platform::FileResult<void> notPages = preview.loadReportFrom(asPdf);
        ASSERT_FALSE(notPages.ok());  // not a page file
        EXPECT_FALSE(notPages.error().message.empty());
        // The failed load keeps the single page of the new run.
        EXPECT_EQ(preview.pageCount(), 1u);
        const platform::FileResult<void> pages = preview.loadReportFrom(saved);
        ASSERT_TRUE(pages.ok()) << pages.error().message;
        EXPECT_EQ(preview.pageCount(), 2u);
        EXPECT_EQ(preview.pageText(), QStringLiteral("Page 1 of 2"));
        // The loaded first page reads exactly as it did before the table changed.
        EXPECT_EQ(preview.page(0).plainText(), firstPage);
        preview.command(QStringLiteral("Print"))->trigger();
    });
    const QString text = pdfText(printed);
    EXPECT_TRUE(text.contains(QStringLiteral("Riga 60")));
    // Printing uses the loaded pages, not the table's current rows.
    EXPECT_FALSE(text.contains(QStringLiteral("Altra")));
}

// At each window size, Zoom to width must leave no horizontal scrolling and make the A4 sheet fill
// the viewport, less a 12-pixel border on each side.
TEST_F(ReportPreviewTest, zoomToWidthFillsTheWidthWithoutAHorizontalScrollBar)
{
    addRows(table, 120);
    const QSize sizes[] = {{800, 600}, {966, 587}, {1366, 768}, {1280, 1600}, {640, 1400}, {1920, 1080}};
    withPreview([&](qt::ReportPreview& preview) {
        auto* scroll = preview.findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        // Leaves the maximised state so that resize takes effect.
        preview.showNormal();
        for (const QSize& size : sizes) {
            SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
            preview.resize(size);
            QApplication::processEvents();
            preview.command(QStringLiteral("Zoom to width"))->trigger();
            // A few passes let the layout settle after the zoom before anything is measured.
            for (int i = 0; i < 3; ++i)
                QApplication::processEvents();
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
            // the sheet takes the width but for its grey border
            const double sheet = preview.zoom() * 210.0 * 96.0 / 25.4;
            // At zoom 1 the 210 mm sheet is 210 × 96 / 25.4 ≈ 793.7 pixels wide; up to 2 pixels
            // short of the space is allowed.
            EXPECT_GE(sheet, scroll->viewport()->width() - 2 * 12 - 2);
            EXPECT_LE(sheet, scroll->viewport()->width() - 2 * 12 + 1e-6);
        }
    });
}

// Saving 1819 pages shows a progress dialog and keeps the event loop going; a cancel stops the
// save with a Cancelled fault and no file.
TEST_F(ReportPreviewTest, saveReportShowsItsProgressKeepsTheWindowsPaintingAndCanBeCancelled)
{
    addRows(table, 100000);  // 1,819 pages
    struct Case {
        const char* name;
        const char* file;
        bool cancel;
    };
    const Case cases[] = {
        {"PDF", "long.pdf", false},
        {"PDF cancelled", "cancelled.pdf", true},
        {"page file cancelled", "cancelled.srp", true},
    };
    withPreview([&](qt::ReportPreview& preview) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            int ticks = 0, shown = -1;
            QTimer ticker;
            ticker.setInterval(5);
            // Every 5 ms counts a tick, notes the highest progress value shown, and in a
            // cancelling case cancels once that value reaches 10.
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                ++ticks;
                auto* progress = preview.findChild<QProgressDialog*>();
                if (!progress || !progress->isVisible())
                    return;
                shown = std::max(shown, progress->value());
                if (c.cancel && progress->value() >= 10)
                    progress->cancel();
            });
            ticker.start();
            const QString path = dir.filePath(QString::fromLatin1(c.file));
            const platform::FileResult<void> saved = preview.saveReportTo(path);
            ticker.stop();
            // More than one tick during a full save shows that timers fired while it ran; a
            // cancelled save needs only one, as that tick did the cancelling.
            EXPECT_GT(ticks, c.cancel ? 0 : 1) << "the event loop went on while the pages were written";
            EXPECT_GE(shown, 0) << "the progress showed";
            EXPECT_EQ(saved.ok(), !c.cancel) << (saved.ok() ? "" : saved.error().message);
            if (c.cancel) {
                EXPECT_EQ(saved.error().fault, platform::FileFault::Cancelled);
            }
            // A cancelled save leaves no file, not even a partial one.
            EXPECT_EQ(QFile::exists(path), !c.cancel);
            if (!c.cancel) {
                QProcess pdfinfo;
                pdfinfo.start(QStringLiteral("pdfinfo"), {path});
                pdfinfo.waitForFinished(30000);
                // The full PDF holds all 1819 pages.
                EXPECT_TRUE(QString::fromUtf8(pdfinfo.readAllStandardOutput())
                                .contains(QRegularExpression(QStringLiteral("Pages: +1819\n"))));
            }
        }
        EXPECT_TRUE(preview.command(QStringLiteral("Save Report"))->isEnabled());
    });
}

// Types `path` as the file's name and accepts the file dialog.
void chooseFileIn(QWidget* modal, const QString& path)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_TRUE(dialog);
    // Only Qt's own file dialog widget has a line edit named fileNameEdit; a failing ASSERT here
    // returns from this helper only.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(path);
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
}

// Cancelling the save's progress must leave no file and show no box; loading from a FIFO must be
// refused at once with a single box, and the pages on show must stay.
TEST_F(ReportPreviewTest, aCancelledSaveSaysNothingAndALoadRefusesAFifoAtOnce)
{
    addRows(table, 30000);  // pages enough for the save's progress to show
    // A FIFO in the temporary folder, readable and writable by its owner only.
    ASSERT_EQ(::mkfifo(dir.filePath(QStringLiteral("fifo.srp")).toLocal8Bit().constData(), 0600), 0);
    withPreview([&](qt::ReportPreview& preview) {
        // Every box shown meanwhile, answered.
        QStringList boxes;
        QTimer boxWatch;
        QObject::connect(&boxWatch, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        boxWatch.start(10);

        const QString path = dir.filePath(QStringLiteral("cancelled.srp"));
        // The file dialog's handler arms the next one, so the progress dialog that follows is
        // cancelled as soon as it shows.
        answerNextModal([&](QWidget* modal) {
            chooseFileIn(modal, path);
            answerNextModal([](QWidget* progress) {
                ASSERT_TRUE(qobject_cast<QProgressDialog*>(progress));
                static_cast<QProgressDialog*>(progress)->cancel();
            });
        });
        preview.command(QStringLiteral("Save Report"))->trigger();
        // Leaves time for any box the cancel might raise.
        QTest::qWait(200);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();

        ::alarm(60);  // an open that waits on the FIFO ends the test rather than hanging it
        answerNextModal([&](QWidget* modal) { chooseFileIn(modal, dir.filePath(QStringLiteral("fifo.srp"))); });
        preview.command(QStringLiteral("Load Report"))->trigger();
        QTest::qWait(200);
        ::alarm(0);
        // Exactly one box, and it names the FIFO.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].toStdString(), "Il file del report \"fifo.srp\" è una FIFO (pipe con nome): non viene letto.");
        // 30000 rows make 546 pages (50 + 55 × 545 = 30025), so more than 200 shows that the
        // earlier run's pages were kept.
        EXPECT_GT(preview.pageCount(), 200u) << "the pages on show stay";
    });
}

// Hovering toolbar commands must not replace the page count with a status message.
TEST_F(ReportPreviewTest, thePageNumberStaysInTheStatusBarWhileTheToolbarIsHovered)
{
    addRows(table, 120);
    withPreview([&](qt::ReportPreview& preview) {
        QLabel* page = nullptr;
        // Finds the status bar's label by its page text.
        for (QLabel* label : preview.statusBar()->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Page 1 of 3")) page = label;
        ASSERT_TRUE(page);
        for (const char* hint : {"Next page", "Save Report", "Print"}) {
            SCOPED_TRACE(hint);
            QAction* command = preview.command(QString::fromLatin1(hint));
            ASSERT_TRUE(command);
            command->hover();  // what the toolbar's button does as the pointer enters it
            QApplication::processEvents();
            EXPECT_TRUE(page->isVisible());
            EXPECT_EQ(preview.statusBar()->currentMessage(), QString());
            EXPECT_FALSE(command->toolTip().isEmpty()) << "the hint still shows by the pointer";
        }
    });
}

// A setup dialog closed with Escape stores nothing; a confirmed one stores the output file, the
// page range, one copy and the landscape orientation.
TEST_F(ReportPreviewTest, printerSetupKeepsTheChoicesOnlyWhenConfirmed)
{
    addRows(table, 120);
    const QString output = dir.filePath(QStringLiteral("setup.pdf"));
    withPreview([&](qt::ReportPreview& preview) {
        QString title;
        answerNextModal([&](QWidget* dialog) {
            title = dialog->windowTitle();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        preview.command(QStringLiteral("Printer setup"))->trigger();
        EXPECT_FALSE(title.isEmpty());
        // Still the defaults: no output file and page 0.
        EXPECT_TRUE(form.QRSTScad.printer.outputFileName.empty());
        EXPECT_EQ(form.QRSTScad.printer.firstPage, 0);

        // Confirmed: printing into a file, pages 2 to 3, landscape.
        answerNextModal([&](QWidget* dialog) {
            auto* print = qobject_cast<QPrintDialog*>(dialog);
            ASSERT_TRUE(print);
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(output);
            print->printer()->setPrintRange(QPrinter::PageRange);
            print->printer()->setFromTo(2, 3);
            print->printer()->setPageOrientation(QPageLayout::Landscape);
            // Accepts with the settings made on the dialog's own printer.
            print->done(QDialog::Accepted);
        });
        preview.command(QStringLiteral("Printer setup"))->trigger();
    });
    EXPECT_EQ(form.QRSTScad.printer.outputFileName, output.toStdString());
    EXPECT_EQ(form.QRSTScad.printer.copies, 1);
    EXPECT_EQ(form.QRSTScad.printer.firstPage, 2);
    EXPECT_EQ(form.QRSTScad.printer.lastPage, 3);
    EXPECT_EQ(form.QRSTScad.page.orientation, report::Orientation::Landscape);
}

// Around the base fixture, creates the global FFQRSTSCAD after the program objects and deletes it
// before them, clearing the pointer so that it never refers to a destroyed form.
class StampaTotale : public ProgramObjects {
protected:
    void SetUp() override
    {
        ProgramObjects::SetUp();
        FFQRSTSCAD = new TFFQRSTSCAD;
    }
    void TearDown() override
    {
        delete FFQRSTSCAD;
        FFQRSTSCAD = nullptr;
        ProgramObjects::TearDown();
    }
};

// With no rows "Stampa TOTALE" opens no window; with two it opens the preview, which the queued
// call closes, and the cursor ends on the last row, position 1.
TEST_F(StampaTotale, doesNothingOnAnEmptyRegisterAndOpensThePreviewOtherwise)
{
    ASSERT_EQ(DM1->ScadData.recordCount(), 0u);
    const auto before = QApplication::topLevelWidgets().size();
    FFMAIN->StampaTOTALE1Click();
    // No new top-level widget appeared.
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);

    addRows(DM1->ScadData, 2);
    bool opened = false;
    QTimer::singleShot(0, [&] {
        opened = FFQRSTSCAD->preview() != nullptr;
        if (opened)
            FFQRSTSCAD->preview()->close();
    });
    FFMAIN->StampaTOTALE1Click();
    EXPECT_TRUE(opened);
    EXPECT_EQ(DM1->ScadData.currentPosition(), 1u);
}

} // namespace
