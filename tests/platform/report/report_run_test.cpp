/*
 * Drives ReportRun, which walks a data source row by row and lays the report's bands onto the
 * pages of a Document, measuring text with FixedWidthMeasurer. The tests feed it a VectorSource or
 * a MemTableSource and lay out either in one go (layOutAll, runToEnd) or in slices with step, then
 * compare the pages' plain text and item positions. They check that pages break where the band
 * heights say, and that slices or pages asked for out of order give the same pages as one run.
 * They also check that an unreadable or missing field prints blank and that finished is called
 * once per run. ProgressDisplay is tested on percentages like those the run reports.
 */
#include "platform/report/report_run.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "lent_texts.h"
#include "platform/report/mem_table_source.h"
#include "platform/report/report_file.h"
#include "platform/report/report_progress.h"
#include "platform/text/cp1252.h"

namespace platform::report {
namespace {

// Rows of one text column; a cell holding "!" cannot be read.
class VectorSource final : public ReportDataSource {
public:
    explicit VectorSource(std::vector<std::string> rows) : rows_(std::move(rows)) {}
    std::size_t recordCount() const override { return rows_.size(); }
    void first() override { pos_ = 0; }
    // next stops at the end, so eof stays true however often it is called.
    void next() override { if (pos_ < rows_.size()) ++pos_; }
    bool eof() const override { return pos_ >= rows_.size(); }
    // Both spellings map to column 0, and any other name gives -1, which the test of a missing
    // field relies on.
    int fieldIndex(std::string_view name) const override { return name == "TEXT" || name == "text" ? 0 : -1; }
    void appendDisplayText(std::string& out, int) const override
    {
        // Throwing here makes a row fail in the middle of a read, which the run must print blank
        // and get past.
        if (rows_[pos_] == "!")
            throw std::runtime_error("unreadable");
        out += rows_[pos_];
    }
    // Each test expects exactly one call at the end of a run, however the run was sliced.
    void finished() override { ++finishedCalls; }
    int finishedCalls = 0;

private:
    std::vector<std::string> rows_;
    std::size_t pos_ = 0;
};

// A 100 mm page with 10 mm margins: 80 mm for bands. Title 20 mm, rows 10 mm:
// 6 rows on the first page, 8 on every other.
Report smallReport()
{
    Report r;
    r.title = "SMALL";
    r.page.paperWidth = 100;
    r.page.paperLength = 100;
    Band title{"Title", BandKind::Title, 20, 80, {}};
    Element heading;
    heading.name = "Heading";
    heading.kind = ElementKind::Label;
    heading.left = 0;
    heading.top = 2;
    heading.width = 80;
    heading.height = 5;
    heading.alignment = Alignment::Center;
    heading.font = {"Courier New", 9, true};
    heading.caption = "HEADING";
    Element rule;
    rule.name = "Rule";
    rule.kind = ElementKind::HorizontalLine;
    // The rule's box is 2 mm high from top 10, and the line is drawn through its middle, at 10 + 1
    // below the band's top.
    rule.top = 10;
    rule.width = 80;
    rule.height = 2;
    // The width is in pixels, and the run turns it into millimetres at 96 per inch: 2 px become 2
    // * 25.4 / 96 mm.
    rule.penWidthPx = 2;
    title.elements = {heading, rule};
    Band detail{"Detail", BandKind::Detail, 10, 80, {}};
    Element text;
    text.name = "Text";
    text.kind = ElementKind::DataText;
    text.left = 5;
    text.top = 1;
    text.width = 30;
    text.height = 4.5;
    text.alignment = Alignment::Right;
    text.font = {"Courier New", 9, false};
    text.fieldName = "text";
    detail.elements = {text};
    r.bands = {title, detail};
    return r;
}

std::vector<std::string> rowsNamed(int count)
{
    std::vector<std::string> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back("r" + std::to_string(i));
    return rows;
}

std::vector<std::string> pageTexts(const Document& doc)
{
    std::vector<std::string> pages;
    for (std::size_t p = 0; p < doc.pageCount(); ++p)
        pages.push_back(doc.page(p).plainText());
    return pages;
}

const FixedWidthMeasurer kMeasurer;

TEST(ReportRun, titleOnFirstPageThenFullPagesOfRows)
{
    VectorSource source(rowsNamed(15));
    ReportRun run(smallReport(), source, kMeasurer);
    const Document doc = run.layOutAll();
    EXPECT_EQ(doc.title, "SMALL");
    // 15 rows give 6 on the first page under the title, 8 on the second and the last one alone.
    EXPECT_EQ(pageTexts(doc), (std::vector<std::string>{
                                  "HEADING\nr1\nr2\nr3\nr4\nr5\nr6",
                                  "r7\nr8\nr9\nr10\nr11\nr12\nr13\nr14",
                                  "r15",
                              }));
    EXPECT_EQ(source.finishedCalls, 1);
    EXPECT_EQ(run.progressPercent(), 100);
}

TEST(ReportRun, placesItemsFromTheBandAndTheMargins)
{
    VectorSource source(rowsNamed(7));
    ReportRun run(smallReport(), source, kMeasurer);
    const Document doc = run.layOutAll();
    const auto& first = doc.page(0).items();
    // The two title items (heading and rule) come first, then the 6 rows that fit, and row 7 goes
    // to page two.
    ASSERT_EQ(first.size(), 2u + 6u);
    EXPECT_EQ(first[1].kind, ItemKind::Line);
    EXPECT_FLOAT_EQ(first[1].x, 10.0f);
    EXPECT_FLOAT_EQ(first[1].y, 10.0f + 10.0f + 1.0f);  // through the middle of its box
    EXPECT_FLOAT_EQ(first[1].width, 80.0f);
    EXPECT_NEAR(doc.styles()[first[1].style].penWidthMm, 2 * 25.4 / 96, 1e-9);
    // x is the 10 mm margin plus the element's left 5, and y is the margin plus the 20 mm title
    // plus the element's top 1.
    EXPECT_FLOAT_EQ(first[2].x, 15.0f);
    EXPECT_FLOAT_EQ(first[2].y, 10.0f + 20.0f + 1.0f);
    // Item 7 is the sixth row, whose band starts five bands of 10 mm below the first.
    EXPECT_FLOAT_EQ(first[7].y, 10.0f + 20.0f + 5 * 10.0f + 1.0f);
    EXPECT_EQ(doc.styles()[first[2].style].alignment, Alignment::Right);
    const Item& secondPageFirst = doc.page(1).items().front();
    // Later pages have no title, so the first row's band starts right at the top margin.
    EXPECT_FLOAT_EQ(secondPageFirst.y, 10.0f + 1.0f);
}

TEST(ReportRun, slicesGiveTheSameDocumentAsOneRun)
{
    VectorSource whole(rowsNamed(40)), sliced(rowsNamed(40));
    ReportRun a(smallReport(), whole, kMeasurer), b(smallReport(), sliced, kMeasurer);
    a.runToEnd();
    std::vector<int> progress;
    // step returns true once the rows are done, so progress is noted only after unfinished slices.
    // It is rows printed over row count, rounded down: 3 of 40 is 7.5, shown as 7, and 39 of 40 is
    // 97.5, shown as 97.
    while (!b.step(3))
        progress.push_back(b.progressPercent());
    EXPECT_EQ(pageTexts(a.layOutAll()), pageTexts(b.layOutAll()));
    EXPECT_EQ(progress.front(), 7);   // 3 of 40
    EXPECT_EQ(progress.back(), 97);   // 39 of 40
    EXPECT_EQ(b.progressPercent(), 100);
    EXPECT_EQ(sliced.finishedCalls, 1);
}

TEST(ReportRun, unreadableAndEmptyFieldsPrintBlankAndTheRunGoesOn)
{
    VectorSource source({"a", "!", "", "d"});
    ReportRun run(smallReport(), source, kMeasurer);
    const Document doc = run.layOutAll();
    ASSERT_EQ(doc.pageCount(), 1u);
    EXPECT_EQ(doc.page(0).plainText(), "HEADING\na\nd");
    // The unreadable and the empty row are counted and keep their bands, which is why d lands on
    // the fourth band.
    EXPECT_EQ(run.rowsPrinted(), 4u);
    // the fourth row still sits in the fourth band
    EXPECT_FLOAT_EQ(doc.page(0).items().back().y, 10.0f + 20.0f + 3 * 10.0f + 1.0f);
}

TEST(ReportRun, emptySourceGivesTheTitlePageOnly)
{
    VectorSource source({});
    ReportRun run(smallReport(), source, kMeasurer);
    // With no rows the first step already finishes, leaving the title page alone.
    EXPECT_TRUE(run.step(10));
    EXPECT_EQ(pageTexts(run.layOutAll()), std::vector<std::string>{"HEADING"});
}

TEST(ReportRun, aFieldTheSourceDoesNotHavePrintsNothing)
{
    Report report = smallReport();
    // fieldIndex gives -1 for this name, so the detail prints no text while the title still does.
    report.bands[1].elements[0].fieldName = "missing";
    VectorSource source({"a"});
    ReportRun run(report, source, kMeasurer);
    EXPECT_EQ(run.layOutAll().page(0).plainText(), "HEADING");
}

TEST(ReportRun, landscapeSwapsThePageSides)
{
    Report report = smallReport();
    report.page.paperLength = 150;  // portrait 100 x 150, landscape 150 x 100
    report.page.orientation = Orientation::Landscape;
    VectorSource source(rowsNamed(7));
    ReportRun run(report, source, kMeasurer);
    run.runToEnd();
    EXPECT_DOUBLE_EQ(run.format().pageWidth, 150);
    EXPECT_DOUBLE_EQ(run.format().pageHeight, 100);
    // In landscape the page is 100 mm high, leaving 80 mm: 6 rows on the first page and the
    // seventh on a second. In portrait, 150 mm would have held all 7 on one page.
    EXPECT_EQ(run.pageCount(), 2u);
}

// Two detail bands per row (10 mm and 7 mm): a row's bands may fall on two
// pages, so a page can begin in the middle of a row.
Report twoBandReport()
{
    // Each row now takes 10 + 7 = 17 mm, in two bands that a page break can fall between.
    Report r = smallReport();
    Band second = r.bands[1];
    second.name = "Detail2";
    second.height = 7;
    second.elements[0].name = "Text2";
    second.elements[0].height = 4;
    second.elements[0].alignment = Alignment::Left;
    r.bands.push_back(second);
    return r;
}

TEST(ReportRun, aPageLaidOutWhenAskedForIsThePageOfTheWholeRunWhereverTheUserJumps)
{
    struct Case {
        const char* name;
        Report report;
        int rows;
        std::vector<std::size_t> asked;  // pages in the order they are asked for
    };
    const Case cases[] = {
        {"one band, last page first", smallReport(), 40, {5, 0, 3, 3, 1, 4, 2}},
        {"one band, backwards", smallReport(), 15, {2, 1, 0}},
        {"rows split over two pages", twoBandReport(), 25, {4, 1, 0, 3, 2, 4}},
        {"title page only", smallReport(), 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case lays out the whole run once as the reference. A second run over its own copy
        // of the rows then answers the pages in the listed order, with repeats and backward jumps,
        // and each must equal the reference.
        VectorSource wholeRows(rowsNamed(c.rows)), jumpRows(rowsNamed(c.rows));
        const std::vector<std::string> whole = pageTexts(ReportRun(c.report, wholeRows, kMeasurer).layOutAll());
        ReportRun run(c.report, jumpRows, kMeasurer);
        run.runToEnd();
        ASSERT_EQ(run.pageCount(), whole.size());
        for (std::size_t index : c.asked) {
            SCOPED_TRACE(index);
            ASSERT_LT(index, whole.size());
            EXPECT_EQ(run.page(index).plainText(), whole[index]);
        }
    }
    // r8's first band ends page 2, its second begins page 3
    VectorSource rows(rowsNamed(8));
    ReportRun split(twoBandReport(), rows, kMeasurer);
    // Page one has 60 mm: three rows take 51, and r4's first band would end at 61. Page two has 80
    // mm: r4 to r7 take 68, r8's first band ends at 78, and its second would end at 85.
    EXPECT_EQ(pageTexts(split.layOutAll()), (std::vector<std::string>{"HEADING\nr1\nr1\nr2\nr2\nr3\nr3",
                                                                       "r4\nr4\nr5\nr5\nr6\nr6\nr7\nr7\nr8", "r8"}));
}

TEST(ReportRun, pagesAskedForWhileTheWalkGoesOnAreCompletedLater)
{
    VectorSource rows(rowsNamed(20));
    ReportRun run(smallReport(), rows, kMeasurer);
    // After 4 rows only page one exists, and page returns it as far as it is laid out.
    run.step(4);
    ASSERT_EQ(run.pageCount(), 1u);
    EXPECT_EQ(run.page(0).plainText(), "HEADING\nr1\nr2\nr3\nr4");  // as far as it goes
    // Nine rows in all: 6 fill page one and 3 start page two. The pages handed out earlier are
    // complete now, without having been asked for again.
    run.step(5);
    EXPECT_EQ(run.pageCount(), 2u);
    EXPECT_EQ(run.page(0).plainText(), "HEADING\nr1\nr2\nr3\nr4\nr5\nr6");
    EXPECT_EQ(run.page(1).plainText(), "r7\nr8\nr9");
    run.runToEnd();
    EXPECT_EQ(run.page(1).plainText(), "r7\nr8\nr9\nr10\nr11\nr12\nr13\nr14");
    EXPECT_EQ(run.page(2).plainText(), "r15\nr16\nr17\nr18\nr19\nr20");
    EXPECT_EQ(rows.finishedCalls, 1);
}

// A text the table holds only approximately (characters Windows-1252
// lacks) prints whole: on one line, or broken where its approximation
// breaks; the page file keeps it whole.
TEST(ReportRun, aWholeTextLentToTheTablePrintsWholeAndThePageFileKeepsIt)
{
    LentTexts lent;
    const std::string shortText = "Ωmega 😀 中文", longText = "Ωmega 😀 中文 e Ωmega 😀 中文 ancora";
    MemTable table({{"text", FieldType::Text, 75}});
    table.open();
    for (const std::string& text : {shortText, longText, std::string("plain")}) {
        table.append();
        // The table holds the Windows-1252 form, in which each character the code page lacks
        // becomes "?". The lent map keeps the UTF-8 original for the two rows that lost
        // characters, keyed by their row.
        table.field(0).setAsString(utf8ToCp1252(text));
        table.post();
        if (text != "plain")
            lent.texts[table.currentRow()] = text;
    }
    // The map is given by address, and lent lives for the whole test.
    table.setOriginalTexts(&lent);
    Report report = smallReport();
    report.bands[1].height = 20;
    report.bands[1].elements[0].height = 14;  // three lines
    MemTableSource source(table);
    ReportRun run(report, source, kMeasurer);
    const Document doc = run.layOutAll();
    const FileResult<Document> reloaded = readReport(writeReport(doc));
    ASSERT_TRUE(reloaded.ok());
    // The same checks run on the laid-out document and on its reloaded copy, so the page file must
    // keep both the whole flag and the UTF-8 text.
    for (const Document* d : {&doc, &reloaded.value()}) {
        std::vector<std::pair<bool, std::string>> texts;
        for (const Item& item : d->page(0).items())
            if (item.kind == ItemKind::Text)
                texts.emplace_back(item.whole, d->page(0).utf8Text(item));
        ASSERT_GE(texts.size(), 5u);
        EXPECT_EQ(texts[0], std::make_pair(false, std::string("HEADING")));
        EXPECT_EQ(texts[1], std::make_pair(true, shortText));
        std::string joined;
        std::size_t i = 2;
        // The whole pieces that follow the short text are the lines of the long one, which joined
        // must give it back. Reaching past index 3 means at least two lines.
        for (; i < texts.size() && texts[i].first; ++i)
            joined += texts[i].second;
        EXPECT_GT(i, 3u) << "broken over lines";
        EXPECT_EQ(joined, longText);
        EXPECT_EQ(texts.back(), std::make_pair(false, std::string("plain")));
        // The plain text still shows the table's approximation with its question marks, while
        // utf8Text gives the whole text.
        EXPECT_EQ(d->page(0).plainText().substr(0, 24), "HEADING\n?mega ? ??\n?mega");
    }
}

TEST(ProgressDisplay, movesInStepsOfFiveAndIsBlankAtBothEnds)
{
    ProgressDisplay display;
    std::vector<std::string> shown;
    // update returns a text only when what is shown changes. 0 stays blank, 1 and 4 are below the
    // first step, 7 and 9 stay at 5, and 12 stays at 10. 99 shows as itself, 100 blanks the
    // display, and the repeated 100 and the final 0 change nothing.
    for (int percent : {0, 1, 4, 5, 7, 9, 10, 12, 30, 99, 100, 100, 0}) {
        if (auto text = display.update(percent))
            shown.push_back(*text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5%", "10%", "30%", "99%", ""}));
}

} // namespace
} // namespace platform::report
