// The register printed to PDF and read back as text by poppler's tools.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include "data/scad_fields.h"
#include "output/report_scadenzario.h"
#include "platform/qt/report_fonts.h"
#include "platform/qt/report_painter.h"
#include "platform/report/mem_table_source.h"
#include "platform/report/report_run.h"

namespace {

using namespace platform;

// Runs a command-line tool and returns its standard output decoded as UTF-8. If the tool does not
// finish within 30 seconds or exits with a non-zero code, it returns a marker holding the program
// name and its standard error instead, so the content checks below fail and print the reason
// rather than stopping the test.
QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

class ReportPdf : public ::testing::Test {
protected:
    // Italian regional settings make dates print as dd/mm/yyyy and amounts with a decimal comma,
    // which the row pattern below expects; the table is kept sorted by due date.
    ReportPdf() : table(scad::scheduleFields())
    {
        setCurrentRegional(RegionalSettings::italian());
        table.setSortedField("d_scadenza");
        table.open();
    }

    // Row n is due n days after 1 January 2030, with a document total of n × 10.5 booked as active
    // on odd n and passive on even n; for n = 3 that is 31,50 active and 0,00 passive.
    void addRows(int count)
    {
        table.beginBulkLoad();
        for (int n = 1; n <= count; ++n) {
            table.append();
            table.field(scad::kDScadenza).setAsDate(makeDate(2030, 1, 1) + n);
            table.field(scad::kDescrizione).setAsString("Scadenza numero " + std::to_string(n));
            table.field(scad::kDataDocumento).setAsDate(makeDate(1900, 1, 1));
            table.field(scad::kNDocumento).setAsString("N" + std::to_string(n));
            table.field(scad::kTDocumento).setAsAmount(n * 10.5);
            table.field(scad::kImportoAttivo).setAsAmount(n % 2 ? n * 10.5 : 0);
            table.field(scad::kImportoPassivo).setAsAmount(n % 2 ? 0 : n * 10.5);
            table.post();
        }
        table.endBulkLoad();
    }

    // Lays the whole report out with Qt's text measurer, then writes it to register.pdf in the
    // temporary folder; a failed write is reported with its error text, but the path is returned
    // either way.
    QString writePdf()
    {
        report::MemTableSource source(table);
        report::ReportRun run(output::makeQRSTScad(), source, qt::qtTextMeasurer());
        run.runToEnd();
        const QString path = dir.filePath(QStringLiteral("register.pdf"));
        QString error;
        EXPECT_TRUE(qt::writeReportPdf(run, path, &error)) << error.toStdString();
        return path;
    }

    QTemporaryDir dir;
    MemTable table;
};

TEST_F(ReportPdf, pdftotextReadsTitleCaptionsEveryRowAndThePageCount)
{
    addRows(120);
    const QString pdf = writePdf();

    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+STAMPA SCADENZARIO\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595 x 842 pts \\(A4\\)")))) << info.toStdString();

    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // pdftotext ends each page with a form feed, so splitting on it and skipping empty parts
    // leaves one entry per page.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3) << text.toStdString();

    // -layout spreads the larger title over the page's grid of 9 point columns
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("^\\s+STAMPA\\s+SCADENZARIO:\\s+Totale\\n"))))
        << pages[0].left(600).toStdString();
    const QRegularExpression captions(
        QStringLiteral("Scadenza\\s+Descrizione\\s+Numero/Data/Totale Documento\\s+Attivo\\s+Passivo"));
    EXPECT_TRUE(pages[0].contains(captions)) << pages[0].toStdString();
    // The captions are printed on the first page only.
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Descrizione")));

    // One line per row, every field in its column order.
    const QRegularExpression row(QStringLiteral(
        "(\\d\\d/\\d\\d/\\d{4})\\s+Scadenza numero (\\d+)\\s+N\\d+\\s+01/01/1900\\s+(\\d+,\\d\\d)\\s+(\\d+,\\d\\d)\\s+(\\d+,\\d\\d)"));
    // 50 + 55 + 15 rows make up the 120 added. Numbering must run on across pages, and the third
    // number on each line, the document total, is next × 10.5 with a comma, e.g. 21,00 for row 2.
    const int expectedRows[] = {50, 55, 15};
    int next = 1;
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p + 1);
        int rows = 0;
        for (auto it = row.globalMatch(pages[p]); it.hasNext();) {
            const auto m = it.next();
            EXPECT_EQ(m.captured(2).toInt(), next);
            EXPECT_EQ(m.captured(3), QString::number(next * 10.5, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
            ++next;
            ++rows;
        }
        EXPECT_EQ(rows, expectedRows[p]);
    }
}

TEST_F(ReportPdf, aFailedWriteLeavesTheOldFileAndSaysWhy)
{
    addRows(1);
    const QString pdf = writePdf();
    const QString before = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    report::Document empty;
    QString error;
    // An empty document sent to a folder that does not exist must fail with a message and leave
    // the PDF written before unchanged.
    EXPECT_FALSE(qt::writeReportPdf(empty, dir.filePath(QStringLiteral("no/such/folder.pdf")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}), before);
}

} // namespace
