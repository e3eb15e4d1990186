// The register printed to PDF and read back as text by poppler's tools.
#include <gtest/gtest.h>

#include <QProcess>
#include <cmath>
#include <vector>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include "data/scad_fields.h"
#include "output/report_scadenzario.h"
#include "platform/qt/report/report_fonts.h"
#include "platform/qt/report/report_painter.h"
#include "platform/report/mem_table_source.h"
#include "platform/report/report_run.h"

namespace {

using namespace platform;

// Runs a command-line tool and returns its standard output; on a failed start, a 30-second timeout
// or a non-zero exit it returns a marker with the tool's error output instead, which then fails
// the checks and shows in their messages.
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
    // Italian regional settings give the comma decimals and dd/mm/yyyy dates that the patterns
    // below expect.
    ReportPdf() : table(scad::scheduleFields())
    {
        setCurrentRegional(RegionalSettings::italian());
        scad::setUpScheduleTable(table);
        table.open();
    }

    // Row n is due n days after 1 January 2030 and has a document total of n × 10.5, which goes
    // into the active column when n is odd and into the passive one when it is even: row 3 gets
    // 31,50 active and 0 passive.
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

    // Runs the report over the whole table and writes it to register.pdf in the temporary folder;
    // a failed write is recorded, but the path is still returned.
    QString writePdf()
    {
        report::MemTableSource source(table);
        report::ReportRun run(output::makeQRSTScad(), source, qt::qtTextMeasurer());
        run.runToEnd();
        const QString path = dir.filePath(QStringLiteral("register.pdf"));
        const platform::FileResult<void> written = qt::writeReportPdf(run, path);
        EXPECT_TRUE(written.ok()) << written.error().message;
        return path;
    }

    QTemporaryDir dir;
    MemTable table;
};

TEST_F(ReportPdf, pdftotextReadsTitleCaptionsEveryRowAndThePageCount)
{
    // 120 rows make three pages: 50 on the first, 55 on the second and 15 on the last.
    addRows(120);
    const QString pdf = writePdf();

    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+STAMPA SCADENZARIO\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595 x 842 pts \\(A4\\)")))) << info.toStdString();

    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // pdftotext ends each page with a form feed; skipping empty parts drops the piece after the
    // last one.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3) << text.toStdString();

    // -layout spreads the larger title over the page's grid of 9 point columns
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("^\\s+STAMPA\\s+SCADENZARIO:\\s+Totale\\n"))))
        << pages[0].left(600).toStdString();
    const QRegularExpression captions(
        QStringLiteral("Scadenza\\s+Descrizione\\s+Numero/Data/Totale Documento\\s+Attivo\\s+Passivo"));
    EXPECT_TRUE(pages[0].contains(captions)) << pages[0].toStdString();
    // The column captions appear on the first page only.
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Descrizione")));

    // One line per row, every field in its column order.
    const QRegularExpression row(QStringLiteral(
        "(\\d\\d/\\d\\d/\\d{4})\\s+Scadenza numero (\\d+)\\s+N\\d+\\s+01/01/1900\\s+(\\d+,\\d\\d)\\s+(\\d+,\\d\\d)\\s+(\\d+,\\d\\d)"));
    // The row pattern captures the due date, the row number, and the document total, active and
    // passive amounts, in that order.
    const int expectedRows[] = {50, 55, 15};
    int next = 1;
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p + 1);
        int rows = 0;
        for (auto it = row.globalMatch(pages[p]); it.hasNext();) {
            const auto m = it.next();
            // next runs on across pages, so the rows must come in order, with none lost or
            // repeated where a page breaks.
            EXPECT_EQ(m.captured(2).toInt(), next);
            // Row 3's total is 3 × 10.5 = 31.5, printed as "31,50".
            EXPECT_EQ(m.captured(3), QString::number(next * 10.5, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
            ++next;
            ++rows;
        }
        EXPECT_EQ(rows, expectedRows[p]);
    }
}

// Where pdftotext finds each word of a page, in points.
struct Word {
    QString text;
    // The bottom edge is not kept; only the top is needed to tell lines apart.
    double xMin, yMin, xMax;
};
// Reads each word's left, top and right edges from pdftotext -bbox output; the text is taken as
// written, without decoding entities.
std::vector<Word> wordsOf(const QString& bboxHtml)
{
    std::vector<Word> words;
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    for (auto it = word.globalMatch(bboxHtml); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(4), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()});
    }
    return words;
}

// Amounts with up to twelve integer digits, negative ones included, must print whole inside their
// 17.20 mm boxes.
TEST_F(ReportPdf, longAmountsPrintWholeWithinTheirColumnsWithoutTouchingTheNeighbours)
{
    struct Case {
        double tDocumento, attivo, passivo;
        const char* texts[3];
    };
    const Case cases[] = {
        {1000000, 1000000, 1000000, {"1000000,00", "1000000,00", "1000000,00"}},
        {12345678.91, 0, 98765432.1, {"12345678,91", "0,00", "98765432,10"}},
        {999999999999.99, 999999999999.99, 999999999999.99, {"999999999999,99", "999999999999,99", "999999999999,99"}},
        {-999999999999.99, -999999999999.99, -999999999999.99,
         {"-999999999999,99", "-999999999999,99", "-999999999999,99"}},
    };
    table.beginBulkLoad();
    int day = 0;
    for (const Case& c : cases) {
        table.append();
        // Each row gets the next due date, which keeps the cases in order on the page.
        table.field(scad::kDScadenza).setAsDate(makeDate(2030, 1, 1) + day++);
        table.field(scad::kDescrizione).setAsString("Riga");
        table.field(scad::kDataDocumento).setAsDate(makeDate(2022, 4, 4));
        table.field(scad::kTDocumento).setAsAmount(c.tDocumento);
        table.field(scad::kImportoAttivo).setAsAmount(c.attivo);
        table.field(scad::kImportoPassivo).setAsAmount(c.passivo);
        table.post();
    }
    table.endBulkLoad();
    const QString pdf = writePdf();
    const QString bbox = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const std::vector<Word> words = wordsOf(bbox);

    // The amount columns' boxes on the page (10 mm margin), in points.
    auto pt = [](double mm) { return mm * 72 / 25.4; };
    // Millimetres become points at 72 points per 25.4 mm, so the 17.20 mm box is about 48.76
    // points wide.
    const double boxLeft[3] = {pt(10 + 131.23), pt(10 + 152.40), pt(10 + 171.45)};
    const double boxWidth = pt(17.20);
    // Each row from its document date on: the words on the same line after it.
    std::vector<std::vector<Word>> rows;
    // Every row has the same document date, so each time it occurs a row starts; the words whose
    // tops lie within half a point of it make up that row's line.
    for (auto it = words.begin(); it != words.end(); ++it) {
        if (it->text != "04/04/2022") continue;
        rows.emplace_back();
        for (auto w = it; w != words.end() && std::abs(w->yMin - it->yMin) < 0.5; ++w) rows.back().push_back(*w);
    }
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t r = 0; r < std::size(cases); ++r) {
        SCOPED_TRACE(cases[r].texts[0]);
        const std::vector<Word>& row = rows[r];
        // An amount split into several words would change this count.
        ASSERT_EQ(row.size(), 4u) << "the date and three amounts, each a word of its own";
        EXPECT_EQ(row[0].text, "04/04/2022");
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            const Word& amount = row[static_cast<std::size_t>(k) + 1];
            EXPECT_EQ(amount.text, cases[r].texts[k]);
            EXPECT_GT(amount.xMin, row[static_cast<std::size_t>(k)].xMax) << "a gap before the amount";
            // A tenth of a point of slack is allowed on each side of the box.
            EXPECT_GE(amount.xMin, boxLeft[k] - 0.1);
            EXPECT_LE(amount.xMax, boxLeft[k] + boxWidth + 0.1);
        }
    }
}

// A write that cannot succeed, into a folder that does not exist, must fail with a message and
// leave the earlier register.pdf reading as before.
TEST_F(ReportPdf, aFailedWriteLeavesTheOldFileAndSaysWhy)
{
    addRows(1);
    const QString pdf = writePdf();
    const QString before = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    report::Document empty;
    const platform::FileResult<void> failure =
        qt::writeReportPdf(empty, dir.filePath(QStringLiteral("no/such/folder.pdf")));
    ASSERT_FALSE(failure.ok());
    EXPECT_FALSE(failure.error().message.empty());
    EXPECT_EQ(runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}), before);
}

} // namespace
