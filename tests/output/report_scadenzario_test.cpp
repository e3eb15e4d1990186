/*
 * Checks how the schedule report template lays a MemTable of due dates out into pages: the title
 * block, page breaks, column positions and widths, number formatting, empty fields, cut
 * descriptions and row order. The fixture builds the table from the schedule fields under Italian
 * regional settings. Each test adds rows through add or addNumberedRows, then run passes the table
 * through a MemTableSource into a ReportRun with a fixed-width measurer and gets the laid-out
 * Document back. detailLines splits one page's plain text, where present fields are joined by " |
 * ", so printed rows can be compared as strings.
 */
#include "output/report_scadenzario.h"

#include <gtest/gtest.h>

#include <optional>

#include "data/scad_fields.h"
#include "platform/report/mem_table_source.h"
#include "platform/report/report_run.h"

namespace output {
namespace {

using namespace platform;
using namespace platform::report;

// A member left empty leaves its field without a value, which lets the tests tell an absent amount
// from an explicit zero.
struct Entry {
    std::optional<Date> scadenza;
    std::optional<std::string> descrizione;
    std::optional<Date> dataDocumento;
    std::optional<std::string> nDocumento;
    std::optional<double> tDocumento, attivo, passivo;
};

class ScadReport : public ::testing::Test {
protected:
    ScadReport() : table(scad::scheduleFields())
    {
        setCurrentRegional(RegionalSettings::italian());
        scad::setUpScheduleTable(table);
        table.open();
    }

    // Stores a row holding exactly the given values; the rest stay without a value.
    void add(const Entry& e)
    {
        table.append();
        // Every one of the kFieldCount fields is cleared before the given ones are set, including
        // fields Entry has no member for.
        for (int f = 0; f < scad::kFieldCount; ++f)
            table.field(f).clear();
        if (e.scadenza) table.field(scad::kDScadenza).setAsDate(*e.scadenza);
        if (e.descrizione) table.field(scad::kDescrizione).setAsString(*e.descrizione);
        if (e.dataDocumento) table.field(scad::kDataDocumento).setAsDate(*e.dataDocumento);
        if (e.nDocumento) table.field(scad::kNDocumento).setAsString(*e.nDocumento);
        if (e.tDocumento) table.field(scad::kTDocumento).setAsAmount(*e.tDocumento);
        if (e.attivo) table.field(scad::kImportoAttivo).setAsAmount(*e.attivo);
        if (e.passivo) table.field(scad::kImportoPassivo).setAsAmount(*e.passivo);
        table.post();
    }

    // Row n (1-based) is due n days after 1 March 2030 and described "Riga n".
    void addNumberedRows(int count)
    {
        table.beginBulkLoad();
        for (int n = 1; n <= count; ++n)
            add({makeDate(2030, 3, 1) + n, "Riga " + std::to_string(n), {}, {}, {}, {}, {}});
        table.endBulkLoad();
    }

    Document run()
    {
        MemTableSource source(table);
        // The fixed-width measurer gives each character the same width, which the cut descriptions
        // and condensed amounts below depend on.
        ReportRun reportRun(makeQRSTScad(), source, measurer);
        return reportRun.layOutAll();
    }

    // The page's lines of text, the title block's three lines skipped on page 1.
    static std::vector<std::string> detailLines(const Document& doc, std::size_t page)
    {
        std::vector<std::string> lines;
        const std::string text = doc.page(page).plainText();
        std::size_t start = 0;
        // Using <= makes the text after the last newline, or an empty text, still become a line.
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        // On the first page the title line and the caption line come first, so dropping two lines
        // leaves the first detail row at index 0.
        if (page == 0)
            lines.erase(lines.begin(), lines.begin() + 2);
        return lines;
    }

    FixedWidthMeasurer measurer;
    MemTable table;
};

TEST_F(ScadReport, titleBlockHeadsTheFirstPageOnly)
{
    addNumberedRows(60);
    const Document doc = run();
    EXPECT_EQ(doc.title, "STAMPA SCADENZARIO");
    EXPECT_DOUBLE_EQ(doc.pageWidth, 210.0);
    EXPECT_DOUBLE_EQ(doc.pageHeight, 297.0);
    const std::string first = doc.page(0).plainText();
    // The text up to the second newline is the title line followed by the caption line.
    EXPECT_EQ(first.substr(0, first.find("\n", first.find("\n") + 1)),
              "STAMPA SCADENZARIO: Totale\nScadenza | Descrizione | Numero/Data/Totale Documento | Attivo | Passivo");
    EXPECT_EQ(doc.page(1).plainText().find("Scadenza"), std::string::npos);

    // Two grey lines, 2 px wide, through the middle of their boxes, at the left margin.
    std::vector<const Item*> lines;
    for (const Item& item : doc.page(0).items())
        if (item.kind == ItemKind::Line) lines.push_back(&item);
    ASSERT_EQ(lines.size(), 2u);
    // Vertical positions are the 10 mm top margin plus the offset within the title band.
    EXPECT_NEAR(lines[0]->y, 10 + 16.01, 0.001);
    EXPECT_NEAR(lines[1]->y, 10 + 22.36, 0.001);
    for (const Item* line : lines) {
        EXPECT_FLOAT_EQ(line->x, 10.0f);
        EXPECT_NEAR(line->width, 190.24, 0.001);
        EXPECT_EQ(doc.styles()[line->style].color, ColorSpec::fromRgb(0x808080));
        // 2 px at 96 pixels an inch is 2 × 25.4 / 96 ≈ 0.529 mm.
        EXPECT_NEAR(doc.styles()[line->style].penWidthMm, 2 * 25.4 / 96, 1e-6);
    }
}

TEST_F(ScadReport, fiftyRowsOnTheFirstPageAndFiftyFiveOnEachFurtherPage)
{
    struct Case {
        int rows;
        std::vector<std::pair<std::string, std::string>> pages;  // first and last row of each page
    };
    // The counts sit on either side of each break: 50 fills page 1, 105 = 50 + 55 fills page 2
    // exactly, and 51 and 106 each spill one row onto a new page.
    const Case cases[] = {
        {1, {{"Riga 1", "Riga 1"}}},
        {50, {{"Riga 1", "Riga 50"}}},
        {51, {{"Riga 1", "Riga 50"}, {"Riga 51", "Riga 51"}}},
        {105, {{"Riga 1", "Riga 50"}, {"Riga 51", "Riga 105"}}},
        {106, {{"Riga 1", "Riga 50"}, {"Riga 51", "Riga 105"}, {"Riga 106", "Riga 106"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        // Each case starts from a closed and reopened table, and the expected page counts rely on
        // it then holding only that case's rows.
        table.close();
        table.open();
        addNumberedRows(c.rows);
        const Document doc = run();
        ASSERT_EQ(doc.pageCount(), c.pages.size());
        for (std::size_t p = 0; p < doc.pageCount(); ++p) {
            const auto lines = detailLines(doc, p);
            EXPECT_NE(lines.front().find(" | " + c.pages[p].first), std::string::npos) << lines.front();
            EXPECT_NE(lines.back().find(" | " + c.pages[p].second), std::string::npos) << lines.back();
            // Only the due date and the description are set, so the description must also be the
            // last text on the line.
            EXPECT_TRUE(lines.back().ends_with(c.pages[p].second));
        }
    }
}

TEST_F(ScadReport, detailRowsStackFromTheTitleBandAndFromTheTopMargin)
{
    addNumberedRows(51);
    const Document doc = run();
    // Due dates are the only 10-character texts starting at the 10 mm left margin; the
    // descriptions here are at most 7 characters long.
    auto dueDateItems = [&](std::size_t page) {
        std::vector<const Item*> items;
        for (const Item& item : doc.page(page).items())
            if (item.kind == ItemKind::Text && doc.page(page).text(item).size() == 10 && item.x == 10.0f)
                items.push_back(&item);
        return items;
    };
    const auto first = dueDateItems(0);
    ASSERT_EQ(first.size(), 50u);
    EXPECT_NEAR(first.front()->y, 10 + 23.55, 0.001);
    // Rows step 5.03 mm apart, so the 50th row lies 49 × 5.03 = 246.47 mm below the first, at
    // 280.02 mm.
    EXPECT_NEAR(first.back()->y, 10 + 23.55 + 49 * 5.03, 0.001);
    const auto second = dueDateItems(1);
    ASSERT_EQ(second.size(), 1u);
    // A further page has no title band, so its single row starts at the top margin.
    EXPECT_NEAR(second.front()->y, 10.0, 0.001);
}

TEST_F(ScadReport, rowPrintsItsSevenFieldsInTheirColumns)
{
    add({makeDate(2030, 3, 5), "Affitto ufficio", makeDate(2030, 2, 1), "FT/1234", 1234.5, 0.125, 1000000});
    add({makeDate(2030, 3, 6), "Storno", makeDate(1900, 1, 1), "7", -12.5, 0, -0.004});
    add({makeDate(2030, 3, 7), "Grande", makeDate(2030, 3, 7), "FT-2030/000123", 12345678.905, 0.005, 0});
    const Document doc = run();
    // Amounts round to two decimals: 0.125 prints 0,13, 12345678.905 prints 12345678,91, 0.005
    // prints 0,01, and -0.004 prints 0,00 without a sign.
    EXPECT_EQ(detailLines(doc, 0), (std::vector<std::string>{
        "05/03/2030 | Affitto ufficio | FT/1234 | 01/02/2030 | 1234,50 | 0,13 | 1000000,00",
        "06/03/2030 | Storno | 7 | 01/01/1900 | -12,50 | 0,00 | 0,00",
        // a document number wider than its box keeps what fits up to its hyphen;
        // an amount wider than its box prints whole (condensed to it)
        "07/03/2030 | Grande | FT- | 07/03/2030 | 12345678,91 | 0,01 | 0,00",
    }));

    // Each text in its column: left edge from the template, alignment from it too.
    struct Column { const char* text; double left; double width; Alignment alignment; };
    const Column columns[] = {
        {"05/03/2030", 0.00, 21.43, Alignment::Left},   {"Affitto ufficio", 21.17, 72.23, Alignment::Left},
        {"FT/1234", 94.46, 15.88, Alignment::Right}, {"01/02/2030", 112.71, 18.79, Alignment::Left},
        {"1234,50", 131.23, 17.20, Alignment::Right},   {"0,13", 152.40, 17.20, Alignment::Right},
        // ten characters need 71 px of a 65 px box: they keep the box, condensed
        {"1000000,00", 171.45, 17.20, Alignment::Right},
    };
    const Page& page = doc.page(0);
    for (const Column& c : columns) {
        SCOPED_TRACE(c.text);
        const Item* found = nullptr;
        for (const Item& item : page.items())
            if (item.kind == ItemKind::Text && page.text(item) == c.text) found = &item;
        ASSERT_TRUE(found);
        EXPECT_NEAR(found->x, 10 + c.left, 0.005);
        EXPECT_NEAR(found->width, c.width, 0.005);
        EXPECT_NEAR(found->y, 10 + 23.55, 0.001);
        const ItemStyle& style = doc.styles()[found->style];
        EXPECT_EQ(style.alignment, c.alignment);
        // Every cell uses the same Courier New face of size 9, coloured with the window-text
        // colour rather than a fixed RGB value.
        EXPECT_EQ(style.font, (FontFace{"Courier New", 9, false}));
        EXPECT_TRUE(style.color.windowText);
    }
}

TEST_F(ScadReport, fieldsWithoutAValuePrintNothingAndTheRowKeepsItsPlace)
{
    // Absent fields leave no text, so only present values are joined. Row 2 holds only a
    // description and an active amount. Row 3's empty strings vanish, but its explicit zero
    // passive amount prints as 0,00.
    add({makeDate(2030, 3, 5), {}, {}, {}, {}, {}, {}});
    add({{}, "Senza data", {}, {}, {}, 10, {}});
    add({makeDate(2030, 3, 7), "", {}, "", {}, {}, 0});
    const Document doc = run();
    // A row without a due date sorts first.
    EXPECT_EQ(detailLines(doc, 0), (std::vector<std::string>{"Senza data | 10,00", "05/03/2030", "07/03/2030 | 0,00"}));
}

TEST_F(ScadReport, longDescriptionShowsOnlyTheWordsThatFitTheFirstLine)
{
    // 273 px at 7 px a character: 38 characters fit (38 x 7 + 1 = 267).
    const std::string words = "Rata mutuo ipotecario prima casa - quota capitale e interessi trimestre";
    // A single 75-character word has no break to cut at, so it is cut at the 38 characters that
    // fit.
    const std::string oneWord(75, 'W');
    add({makeDate(2030, 3, 5), words, {}, {}, {}, {}, {}});
    add({makeDate(2030, 3, 6), oneWord, {}, {}, {}, {}, {}});
    add({makeDate(2030, 3, 7), "Numero-documento-lunghissimo-con-trattini-e-basta", {}, {}, {}, {}, {}});
    // The first text breaks after "- " at 35 characters, since "quota" would take it to 40; the
    // hyphenated one breaks after "con-" at 33, since "trattini-" would take it to 42.
    const Document doc = run();
    EXPECT_EQ(detailLines(doc, 0), (std::vector<std::string>{
        "05/03/2030 | Rata mutuo ipotecario prima casa - ",
        "06/03/2030 | " + std::string(38, 'W'),
        "07/03/2030 | Numero-documento-lunghissimo-con-",
    }));
}

TEST_F(ScadReport, runFollowsDueDateOrderAndLeavesTheTableOnItsLastRow)
{
    add({makeDate(2030, 5, 1), "Terza", {}, {}, {}, {}, {}});
    add({makeDate(2030, 1, 1), "Prima", {}, {}, {}, {}, {}});
    add({makeDate(2030, 3, 1), "Seconda", {}, {}, {}, {}, {}});
    // Rows are added out of date order and the cursor is set on the first; the sorted field puts
    // them in due-date order for the report.
    table.first();
    const Document doc = run();
    EXPECT_EQ(detailLines(doc, 0),
              (std::vector<std::string>{"01/01/2030 | Prima", "01/03/2030 | Seconda", "01/05/2030 | Terza"}));
    // After the run the cursor stays on the last row, position 2 of three, and the table is back
    // in browse state.
    EXPECT_EQ(table.currentPosition(), 2u);
    EXPECT_EQ(table.state(), TableState::Browse);
}

} // namespace
} // namespace output
