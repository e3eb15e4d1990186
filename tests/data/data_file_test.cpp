/*
 * Exercises reading and writing the register file through LoadDataFile, LoadDataFileBytes,
 * SaveDataFile and DataFileBytes on a MemTable built from the schedule fields. The fixture pins
 * Italian regional settings and the local clock, so every default key and due date is known in
 * advance, and gives each test a fresh folder under /tmp holding the data file's path. Reading
 * tests compare each row's ten display texts, or the error's fault, message and line; writing
 * tests compare the file's bytes and check that a failed write leaves the old file and nothing
 * else in the folder.
 */
#include "data/data_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/scad_fields.h"
#include "change_recorder.h"
#include "file_bytes.h"
#include "without_root_powers.h"
#include "platform/regional/amount_range.h"
#include "platform/regional/regional_settings.h"

namespace {

namespace fs = std::filesystem;
using platform::MemTable;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Without a line end, so each test adds the break it needs, or none.
const std::string kHeader =
    "d_scadenza\tdescrizione\tdata_documento\tn_documento\tt_documento\timporto_attivo\t"
    "importo_passivo\tsaldo\tt_inserimento\tNumScad";
// A row with nothing but the insert defaults, as the rows below show it,
// read at the pinned 11 December 2026, 13:45:07.
const std::string kDefaults = "11/12/2026||01/01/1900||0,00|0,00|0,00|| |261211134507";

class DataFileTest : public ::testing::Test {
protected:
    // Settings and clock are set first; kDefaults' due date 11/12/2026 and key 261211134507 both
    // follow from the pinned moment, the key as year, month, day, hour, minute and second in two
    // digits each.
    DataFileTest() : table(scad::scheduleFields())
    {
        platform::setCurrentRegional(platform::RegionalSettings::italian());
        platform::pinLocalNow(platform::LocalDateTime{2026, 12, 11, 13, 45, 7});
        scad::setUpScheduleTable(table, scad::NewRows::WithInsertDefaults);
        table.open();
        // mkdtemp replaces the X's in place and creates the folder; the trailing slash lets tests
        // build paths as dir + name.
        char tmpl[] = "/tmp/data_file_test.XXXXXX";
        dir = ::mkdtemp(tmpl);
        dir += "/";
        path = dir + "Scaddata.dat";
    }
    ~DataFileTest() override
    {
        // Unpins the clock so later tests read the real one; owner permissions are restored first
        // because one test leaves the folder at 0555, and the error code keeps a failed cleanup
        // from throwing out of the destructor.
        platform::pinLocalNow(std::nullopt);
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    // Loads `bytes` as the data file; returns the error's message, "" when none.
    std::string load(const std::string& bytes)
    {
        writeBytes(path, bytes);
        const platform::FileResult<void> read = LoadDataFile(table, path);
        // An empty message stands for success, so tests compare the result with "" directly.
        return read.ok() ? "" : read.error().message;
    }

    // Loads `bytes`, whose reading must stop with `message` at `line`.
    void expectReadingStops(const std::string& bytes, const std::string& message, long line)
    {
        writeBytes(path, bytes);
        const platform::FileResult<void> read = LoadDataFile(table, path);
        ASSERT_FALSE(read.ok()) << "no error";
        // Stopped separates a file read part way from one that could not be opened or was refused
        // before reading.
        EXPECT_EQ(read.error().fault, platform::FileFault::Stopped);
        EXPECT_EQ(read.error().message, message);
        EXPECT_EQ(read.error().line, line);
    }

    std::string save()
    {
        const platform::FileResult<void> saved = SaveDataFile(table, path);
        return saved.ok() ? "" : saved.error().message;
    }

    // Every row's ten text forms joined by "|", in table order.
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        // Positions go through rowAt, so the order is the table's, which after a load is by due
        // date.
        for (std::size_t p = 0; p < table.recordCount(); ++p) {
            std::string line;
            for (int f = 0; f < scad::kFieldCount; ++f) {
                if (f) line += '|';
                line += table.displayText(table.rowAt(p), f);
            }
            out.push_back(line);
        }
        return out;
    }

    std::vector<std::string> filesInDir() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        // Sorted because directory_iterator gives no fixed order.
        std::sort(names.begin(), names.end());
        return names;
    }

    void addRow(int day, const std::string& description, double attivo)
    {
        // Appends a row due on the given day of March 2030 with the amount as both attivo and
        // saldo; passivo keeps its insert default.
        table.append();
        table.field(scad::kDScadenza).setAsDate(platform::makeDate(2030, 3, day));
        table.field(scad::kDescrizione).setAsString(description);
        table.field(scad::kImportoAttivo).setAsAmount(attivo);
        table.field(scad::kSaldo).setAsAmount(attivo);
        table.post();
    }

    MemTable table;
    std::string dir, path;
};

// --- Reading ---------------------------------------------------------------

TEST_F(DataFileTest, emptyFilesAndBareHeadersGiveAnEmptyRegister)
{
    // An empty file, a header with no break, with CRLF or with LF, and a lone break all give no
    // rows and leave the table open.
    for (const std::string& bytes : {std::string(), kHeader, kHeader + "\r\n", kHeader + "\n", std::string("\r\n")}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(load(bytes), "");
        EXPECT_EQ(table.recordCount(), 0u);
        EXPECT_TRUE(table.isOpen());
    }
}

TEST_F(DataFileTest, readsAnyLineEndAlike)
{
    // "due" comes first because loading orders rows by due date, 1 March before 5 March.
    const std::vector<std::string> expected = {
        "01/03/2030|due|01/01/1900||0,00|0,00|0,00|| |261211134507",
        "05/03/2030|uno|01/01/1900||0,00|0,00|0,00|| |261211134507",
    };
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(eol)));
        ASSERT_EQ(load(kHeader + eol + "05/03/2030\tuno" + eol + "01/03/2030\tdue" + eol), "");
        EXPECT_EQ(rows(), expected);
        ASSERT_EQ(load(kHeader + eol + "05/03/2030\tuno" + eol + "01/03/2030\tdue"), "");  // no final break
        EXPECT_EQ(rows(), expected);
    }
    // CR, LF and CRLF mixed within one file also read alike.
    ASSERT_EQ(load(kHeader + "\r05/03/2030\tuno\n01/03/2030\tdue\r\n"), "");
    EXPECT_EQ(rows(), expected);
}

TEST_F(DataFileTest, anEmptyLineIsAnEntryWithTheDefaultsAndAFinalBreakIsNot)
{
    // The two empty lines give two default rows, sorted first by their due date of 11/12/2026,
    // while the break that ends the last line adds none.
    ASSERT_EQ(load(kHeader + "\r\n\r\n05/03/2030\r\n\r\n"), "");
    EXPECT_THAT(rows(), ElementsAre(kDefaults, kDefaults,
                                    "05/03/2030||01/01/1900||0,00|0,00|0,00|| |261211134507"));
    // Header, one empty line, then the final break: exactly one default row.
    ASSERT_EQ(load(kHeader + "\n\n"), "");
    EXPECT_THAT(rows(), ElementsAre(kDefaults));
}

TEST_F(DataFileTest, theHeaderDecidesWhichCellFillsWhichField)
{
    // Another column order, an unknown column, LF line ends, rows out of order.
    writeBytes(path, readBytes(SCAD_TEST_DATA "/fixtures/reordered_lf.dat"));
    ASSERT_TRUE(LoadDataFile(table, path).ok());
    EXPECT_THAT(rows(), ElementsAre("05/01/2030|prima|01/01/1900||0,00|150,00|0,00|150,00| |300101000001",
                                    "10/01/2030|terza|01/01/1900||0,00|0,00|0,00|-5,00| |300101000003",
                                    "10/01/2030|seconda|01/01/1900||0,00|0,00|0,00|| |300101000002"));
}

TEST_F(DataFileTest, ignoresUnknownNamesAndTheHiddenRecordNumber)
{
    // Names match whatever their case, unknown ones are skipped, and the file's RecId of 99 is not
    // used: the row gets record number 1.
    ASSERT_EQ(load("RecId\tfoo\tD_SCADENZA\tDescrizione\r\n99\tx\t05/03/2030\tuno\r\n"), "");
    EXPECT_THAT(rows(), ElementsAre("05/03/2030|uno|01/01/1900||0,00|0,00|0,00|| |261211134507"));
    EXPECT_EQ(table.recId(table.rowAt(0)), 1);
}

// Blanks an editor leaves after a name, and the byte-order mark some editors
// put first, are not part of the register: every row reads as written.
TEST_F(DataFileTest, readsHeadersWithBlanksAroundNamesAndAUtf8ByteOrderMark)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> rows;
    };
    // The cell under importo_attivo reaches its field only if the header name is recognised
    // despite the blanks or the mark, as 10,50 in the expected row shows.
    const std::string row = "05/03/2030\tuno\t10,50\r\n";
    const std::string expected = "05/03/2030|uno|01/01/1900||0,00|10,50|0,00|| |261211134507";
    const Case cases[] = {
        {"trailing blanks", "d_scadenza \tdescrizione  \timporto_attivo\t\r\n" + row, {expected}},
        {"leading blanks", " d_scadenza\t descrizione\timporto_attivo\r\n" + row, {expected}},
        {"byte-order mark", "\xEF\xBB\xBF" "d_scadenza\tdescrizione\timporto_attivo\r\n" + row, {expected}},
        // UTF-8 text: what Windows-1252 holds becomes its byte, the rest "?".
        {"UTF-8 text after the mark",
         "\xEF\xBB\xBF" "d_scadenza\tdescrizione\timporto_attivo\r\n05/03/2030\t\xC3\xA0\xE2\x82\xAC \xE4\xB8\xAD\t1\r\n",
         {"05/03/2030|\xE0\x80 ?|01/01/1900||0,00|1,00|0,00|| |261211134507"}},
        {"a mark alone", "\xEF\xBB\xBF", {}},
    };
    // A file holding only the mark reads like an empty file: no error and no rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(load(c.bytes), "");
        EXPECT_EQ(rows(), c.rows);
    }
}

struct NotTheRegister {
    const char* name;
    std::string bytes;
    std::string message;
    long line;
    std::size_t kept;  // rows left in the table
};

// Files that are not what the program writes stop the reading where they
// stop being the register, with a message that says where and why; no row
// is ever made up (no due date of today for rows that had none).
TEST_F(DataFileTest, stopsAtWhatIsNotTheRegisterSayingWhereAndWhy)
{
    const std::string rows3 = "05/03/2030\tuno\r\n06/03/2030\tdue\r\n07/03/2030\ttre\r\n";
    // UTF-16 copies of the header after their byte-order mark, each byte paired with a NUL after
    // it (little-endian) or before it (big-endian); they hold NULs too, yet the expected message
    // names UTF-16.
    std::string utf16le = "\xFF\xFE";
    for (const char c : kHeader + "\r\n") utf16le += std::string{c, '\0'};
    std::string utf16be = "\xFE\xFF";
    for (const char c : kHeader + "\r\n") utf16be += std::string{'\0', c};
    const std::string nul(1, '\0');
    const NotTheRegister cases[] = {
        {"NUL inside a row", kHeader + "\r\n05/03/2030\tuno\r\n06/03/2030\tun" + nul + "o\r\n",
         "Il file contiene un byte NUL (codice 0) alla riga 3, byte " + std::to_string(kHeader.size() + 2 + 16 + 14)
             + " del file: non è testo scritto dal programma",
         3, 1},
        {"NUL at a line's start", kHeader + "\r\n05/03/2030\tuno\r\n" + nul + "06/03/2030\tdue\r\n",
         "Il file contiene un byte NUL (codice 0) alla riga 3, byte " + std::to_string(kHeader.size() + 2 + 16 + 1)
             + " del file: non è testo scritto dal programma",
         3, 1},
        {"NUL first", nul + kHeader + "\r\n05/03/2030\r\n",
         "Il file contiene un byte NUL (codice 0) alla riga 1, byte 1 del file: non è testo scritto dal programma", 1,
         0},
        {"NUL in the header", "d_scad" + nul + "enza\r\n" + rows3,
         "Il file contiene un byte NUL (codice 0) alla riga 1, byte 7 del file: non è testo scritto dal programma", 1,
         0},
        {"UTF-16 little-endian", utf16le,
         "Il file è scritto in UTF-16, una codifica che il programma non legge: va salvato come testo Windows-1252 "
         "o UTF-8",
         1, 0},
        {"UTF-16 big-endian", utf16be,
         "Il file è scritto in UTF-16, una codifica che il programma non legge: va salvato come testo Windows-1252 "
         "o UTF-8",
         1, 0},
        {"header line deleted", rows3,
         "La prima riga del file non nomina alcun campo del registro (inizia con \"05/03/2030\tuno\"): manca la riga "
         "d'intestazione",
         1, 0},
        {"unknown names only", "foo\tbar\r\n1\t2\r\n",
         "La prima riga del file non nomina alcun campo del registro (inizia con \"foo\tbar\"): manca la riga "
         "d'intestazione",
         1, 0},
        {"unknown names, no rows", "foo\r\n",
         "La prima riga del file non nomina alcun campo del registro (inizia con \"foo\"): manca la riga "
         "d'intestazione",
         1, 0},
        {"no due-date column", "descrizione\timporto_attivo\r\nuno\t1\r\ndue\t2\r\n",
         "L'intestazione del file non ha la colonna \"d_scadenza\": le date di scadenza delle righe non si possono "
         "leggere",
         2, 0},
        {"long first line quoted by its head", std::string(5000, 'x') + "\r\n",
         "La prima riga del file non nomina alcun campo del registro (inizia con \"" + std::string(40, 'x')
             + "…\"): manca la riga d'intestazione",
         1, 0},
    };
    for (const NotTheRegister& c : cases) {
        SCOPED_TRACE(c.name);
        expectReadingStops(c.bytes, c.message, c.line);
        // After any stop the table is browsable again, controls enabled, holding only the rows
        // read before the bad line.
        EXPECT_EQ(table.recordCount(), c.kept);
        EXPECT_EQ(table.state(), platform::TableState::Browse);
        EXPECT_FALSE(table.controlsDisabled());
    }
    // Without rows there is nothing to make up: the header alone reads.
    EXPECT_EQ(load("descrizione\timporto_attivo\r\n"), "");
}

// A cell megabytes long: the message quotes its head only, so the box that
// shows it stays a box.
TEST_F(DataFileTest, quotesOnlyTheHeadOfAHugeBadCell)
{
    const std::string forty(40, '7');
    // Each cell has size bytes, all 7s but a final x: up to 40 bytes it is quoted whole, from 41
    // only its first 40 bytes, all 7s, followed by an ellipsis.
    const struct {
        std::size_t size;
        std::string quoted;
    } cases[] = {
        {40, "'" + forty.substr(0, 39) + "x'"},
        {41, "'" + forty + "…'"},
        {std::size_t(1) << 20, "'" + forty + "…'"},
        {std::size_t(10) << 20, "'" + forty + "…'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string cell = std::string(c.size - 1, '7') + "x";
        // The date message names no field while the amount message does; in both, the good row
        // before the bad one stays.
        EXPECT_EQ(load("d_scadenza\r\n05/03/2030\r\n" + cell + "\r\n"), c.quoted + " is not a valid date");
        EXPECT_EQ(table.recordCount(), 1u);
        EXPECT_EQ(load("d_scadenza\timporto_attivo\r\n05/03/2030\t1\r\n05/03/2030\t" + cell + "\r\n"),
                  c.quoted + " is not a valid floating point value for field 'importo_attivo'");
        EXPECT_EQ(table.recordCount(), 1u);
    }
}

TEST_F(DataFileTest, emptyCellsAndShortLinesKeepTheDefaults)
{
    // Nine tabs make ten empty cells; empty cells leave every insert default in place, so the row
    // equals kDefaults.
    ASSERT_EQ(load(kHeader + "\r\n\t\t\t\t\t\t\t\t\t\r\n05/03/2030\tuno\r\n"), "");
    EXPECT_THAT(rows(), ElementsAre(kDefaults, "05/03/2030|uno|01/01/1900||0,00|0,00|0,00|| |261211134507"));
}

TEST_F(DataFileTest, theLaterOfTwoCellsForOneFieldWinsWhenNotEmpty)
{
    // DESCRIZIONE repeats descrizione: the first row takes the later b, the second keeps c because
    // its later cell is empty.
    ASSERT_EQ(load("d_scadenza\tdescrizione\tDESCRIZIONE\r\n05/03/2030\ta\tb\r\n05/03/2030\tc\t\r\n"), "");
    std::vector<std::string> d;
    for (std::size_t p = 0; p < table.recordCount(); ++p)
        d.emplace_back(table.textValue(table.rowAt(p), scad::kDescrizione));
    EXPECT_THAT(d, ElementsAre("b", "c"));
}

TEST_F(DataFileTest, cellsAreUsedUnchangedAndTextsCutToTheirWidth)
{
    const std::string longText(80, 'x');
    // Dates and amounts read despite surrounding blanks, texts keep them: the description, one
    // blank and 80 x's, is cut to 75 characters, and n_documento keeps its trailing blank and its
    // 1252 byte.
    ASSERT_EQ(load("d_scadenza\tdescrizione\timporto_attivo\tn_documento\r\n"
                   " 05/03/2030 \t " + longText + "\t 12,5 \tcaff\xE8 \r\n"),
              "");
    ASSERT_EQ(table.recordCount(), 1u);
    const platform::RowId r = table.rowAt(0);
    EXPECT_EQ(table.dateValue(r, scad::kDScadenza), platform::makeDate(2030, 3, 5));
    EXPECT_EQ(table.textValue(r, scad::kDescrizione), " " + std::string(74, 'x'));
    EXPECT_EQ(table.amountValue(r, scad::kImportoAttivo), 12.5);
    EXPECT_EQ(table.textValue(r, scad::kNDocumento), "caff\xE8 ");
}

TEST_F(DataFileTest, equalDatesKeepTheirFileOrder)
{
    // Sorting keeps file order among equal dates: b and d (1 March, file rows 2 and 4) come before
    // a, c and e (5 March, rows 1, 3 and 5), the recIds show record numbers follow file order, and
    // the current row is the first.
    ASSERT_EQ(load("d_scadenza\tdescrizione\n05/03/2030\ta\n01/03/2030\tb\n05/03/2030\tc\n01/03/2030\td\n"
                   "05/03/2030\te\n"),
              "");
    std::vector<std::string> d;
    std::vector<int> recIds;
    for (std::size_t p = 0; p < table.recordCount(); ++p) {
        d.emplace_back(table.textValue(table.rowAt(p), scad::kDescrizione));
        recIds.push_back(table.recId(table.rowAt(p)));
    }
    EXPECT_THAT(d, ElementsAre("b", "d", "a", "c", "e"));
    EXPECT_THAT(recIds, ElementsAre(2, 4, 1, 3, 5));
    EXPECT_EQ(table.currentPosition(), 0u);
}

TEST_F(DataFileTest, aFileWithoutKeysGivesEveryEntryTheKeyOfTheMomentOfReading)
{
    // With no NumScad column both rows take the pinned moment's key, so keys read this way are not
    // unique.
    ASSERT_EQ(load("d_scadenza\n05/03/2030\n06/03/2030\n"), "");
    EXPECT_EQ(table.textValue(table.rowAt(0), scad::kNumScad), "261211134507");
    EXPECT_EQ(table.textValue(table.rowAt(1), scad::kNumScad), "261211134507");
}

TEST_F(DataFileTest, loadingReplacesWhatTheTableHeld)
{
    addRow(1, "old", 1);
    // Loading clears the row added before, and record numbers start again from 1.
    ASSERT_EQ(load(kHeader + "\r\n05/03/2030\tnew\r\n"), "");
    ASSERT_EQ(table.recordCount(), 1u);
    EXPECT_EQ(table.textValue(table.rowAt(0), scad::kDescrizione), "new");
    EXPECT_EQ(table.recId(table.rowAt(0)), 1);
}

TEST_F(DataFileTest, readsLargeFilesWhateverFallsOnTheBoundariesOfWhatIsReadAtOnce)
{
    // The file is read in pieces of 4 MiB: put a line's CR on the last byte
    // of the first piece, so that what follows it (LF, or the next line)
    // comes only with the next piece.
    constexpr std::size_t kPiece = std::size_t(1) << 22;
    for (const char* eol : {"\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(eol)));
        const std::string line = std::string("05/03/2030\tx") + eol;
        // "05/03/2030\tx" is 12 bytes, so each line's CR sits at offset 12 within it; padding the
        // header one p at a time shifts every line until one CR lands on kPiece - 1.
        std::string header = "d_scadenza\tdescrizione\tpad";
        // Line k's CR sits at header + k * line + 12: make one land on kPiece - 1.
        while ((kPiece - 1 - 12 - (header.size() + std::strlen(eol))) % line.size() != 0) header += 'p';
        // Lines are then appended until the file passes two pieces and 100 bytes, so the data
        // crosses two piece boundaries.
        std::string bytes = header + eol;
        while (bytes.size() < 2 * kPiece + 100) bytes += line;
        // The chosen byte must be a CR, or the padding missed its aim.
        ASSERT_EQ(bytes[kPiece - 1], '\r');
        // A line longer than a piece, too.
        bytes += "06/03/2030\t" + std::string(kPiece + 10, 'y') + eol + "07/03/2030\tz" + eol;
        ASSERT_EQ(load(bytes), "");
        std::size_t x = 0;
        for (std::size_t p = 0; p < table.recordCount(); ++p)
            if (table.textValue(table.rowAt(p), scad::kDescrizione) == "x") ++x;
        // The x lines are the bytes past the header line, 2 * kPiece + 100 - header - eol, divided
        // by the line length and rounded up, since the appending loop stops only once the size
        // reaches that target.
        EXPECT_EQ(x, (2 * kPiece + 100 - header.size() - std::strlen(eol) + line.size() - 1) / line.size());
        EXPECT_EQ(table.recordCount(), x + 2);
        // The line longer than a piece keeps its place after the x rows, its description cut to 75
        // y's.
        EXPECT_EQ(table.textValue(table.rowAt(x), scad::kDescrizione), std::string(75, 'y'));
        EXPECT_EQ(table.textValue(table.rowAt(x + 1), scad::kDescrizione), "z");
    }
}

struct BadFile {
    const char* name;
    std::string bytes;
    std::string message;
    long line;
    std::vector<std::string> kept;  // descriptions left in the table
};

TEST_F(DataFileTest, stopsAtABadLineKeepingTheEntriesBeforeIt)
{
    const BadFile cases[] = {
        {"grouped amount", readBytes(SCAD_TEST_DATA "/fixtures/grouped_amount_line4.dat"),
         "'1.234,50' is not a valid floating point value for field 't_documento'", 4, {"due", "uno"}},
        {"bad date", "d_scadenza\tdescrizione\r\n05/03/2030\ta\r\n32/01/2030\tb\r\n01/01/2030\tc\r\n",
         "'32/01/2030' is not a valid date", 3, {"a"}},
        {"extra cell", "d_scadenza\tdescrizione\r\n05/03/2030\ta\t\r\n06/03/2030\tb\t\tx\r\n",
         "List index out of bounds (2)", 3, {"a"}},
        {"amount with letters", "d_scadenza\timporto_attivo\tdescrizione\n01/01/2030\t12,5\ta\n01/01/2030\t12,5 EUR\tb\n",
         "'12,5 EUR' is not a valid floating point value for field 'importo_attivo'", 3, {"a"}},
        {"bad first line", "d_scadenza\n2030-03-05\n", "'2030-03-05' is not a valid date", 2, {}},
        {"amount too large for a number", "d_scadenza\timporto_attivo\tdescrizione\n01/01/2030\t1e-400\ta\n01/01/2030\t1e400\tb\n",
         "'1e400' is not a valid floating point value for field 'importo_attivo'", 3, {"a"}},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        expectReadingStops(c.bytes, c.message, c.line);
        std::vector<std::string> d;
        for (std::size_t p = 0; p < table.recordCount(); ++p)
            d.emplace_back(table.textValue(table.rowAt(p), scad::kDescrizione));
        EXPECT_EQ(d, c.kept);
        EXPECT_EQ(table.state(), platform::TableState::Browse);
        EXPECT_FALSE(table.controlsDisabled());
        // The current row is the first when rows were kept, and no position at all when none were.
        EXPECT_EQ(table.currentPosition(), c.kept.empty() ? platform::kNoPosition : 0u);
    }
}

// Bytes held in memory read as the same bytes in a file: to the same rows,
// stopping at the same place with the same message; and a table gives in
// memory the bytes it writes to its file.
TEST_F(DataFileTest, bytesInMemoryReadAndWriteAsTheFileDoes)
{
    std::string many = kHeader + "\r\n";
    for (int i = 0; i < 1200; ++i) many += "05/03/2030\tr" + std::to_string(i) + "\r\n";
    const struct {
        std::string bytes;
        std::size_t rows;
    } cases[] = {
        {"", 0},
        {"\r\n", 0},
        {many, 1200},  // the table is sized after line 1000 from the file's size
        {"\xEF\xBB\xBF" "d_scadenza\tdescrizione\r\n05/03/2030\tcaff\xC3\xA8\r\n", 1},
        {"\xFF\xFE" "d", 0},
        {"d_scadenza\tdescrizione\r\n05/03/2030\ta\r\n06/03/2030\tb" + std::string(1, '\0') + "\r\n", 1},
        {"d_scadenza\tdescrizione\r\n05/03/2030\ta\r\n32/01/2030\tb\r\n", 1},
        {"foo\r\n1\r\n", 0},
        {"descrizione\r\nuno\r\n", 0},
    };
    // Closes and reopens the table so every read starts empty, and pairs the stop message and its
    // line with the rows, so file and in-memory reads are compared in full.
    auto outcome = [&](auto read) {
        table.close();
        table.open();
        std::string stop;
        if (const platform::FileResult<void> result = read(); !result.ok())
            stop = result.error().message + " (line " + std::to_string(result.error().line) + ")";
        return std::make_pair(stop, rows());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 40)));
        writeBytes(path, c.bytes);
        const auto fromFile = outcome([&] { return LoadDataFile(table, path); });
        EXPECT_EQ(fromFile.second.size(), c.rows);
        // LoadDataFileBytes must match LoadDataFile on the same bytes, in rows and in where and
        // why it stops.
        EXPECT_EQ(outcome([&] { return LoadDataFileBytes(table, c.bytes); }), fromFile);
        ASSERT_EQ(save(), "");
        // Whatever was read, DataFileBytes gives exactly the bytes SaveDataFile just wrote.
        EXPECT_EQ(DataFileBytes(table), readBytes(path));
    }
    table.close();
    // A closed table gives no bytes, as it writes no file.
    EXPECT_EQ(DataFileBytes(table), "");
}

TEST_F(DataFileTest, anAmountTooSmallForANumberReadsAsZero)
{
    EXPECT_EQ(load("d_scadenza\timporto_attivo\timporto_passivo\tdescrizione\r\n"
                   "01/01/2030\t1e-400\t-2,5e-999\ta\r\n"),
              "");
    ASSERT_EQ(table.recordCount(), 1u);
    // Underflowing amounts, positive or negative, read as 0 without stopping the reading.
    EXPECT_EQ(table.amountValue(table.rowAt(0), scad::kImportoAttivo), 0.0);
    EXPECT_EQ(table.amountValue(table.rowAt(0), scad::kImportoPassivo), 0.0);
}

TEST_F(DataFileTest, onlyARegularFileOfAtMostTheLargestRegisterIsRead)
{
    // A FIFO and a link to /dev/zero must be refused as not regular: opening the one blocks
    // without a writer and reading the other never ends, and the alarm turns such a hang into a
    // failed test.
    ASSERT_EQ(::mkfifo((dir + "fifo.dat").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir + "zero.dat");
    struct Case {
        std::string path;
        platform::FileFault fault;
        std::string message;
    } const cases[] = {
        {dir + "fifo.dat", platform::FileFault::NotRegular,
         "Il file dei dati \"" + dir + "fifo.dat\" è una FIFO (pipe con nome): il programma non lo legge e non lo sovrascrive"},
        {dir + "zero.dat", platform::FileFault::NotRegular,
         "Il file dei dati \"" + dir + "zero.dat\" è un collegamento a \"/dev/zero\", che è un dispositivo a caratteri: "
         "il programma non lo legge e non lo sovrascrive"},
    };
    ::alarm(20);  // a read that blocks ends the test rather than hanging it
    for (const Case& c : cases) {
        const platform::FileResult<void> read = LoadDataFile(table, c.path);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().fault, c.fault);
        EXPECT_EQ(read.error().message, c.message);
    }
    ::alarm(0);
    // Past the limit, without writing gigabytes: a file with a hole.
    writeBytes(path, kHeader + "\r\n");
    // Truncating to one byte past kMaxDataFileBytes makes a sparse file of that size, which must
    // be refused as TooLarge, leaving the table empty.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kMaxDataFileBytes) + 1), 0);
    const platform::FileResult<void> huge = LoadDataFile(table, path);
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error().fault, platform::FileFault::TooLarge);
    EXPECT_EQ(huge.error().message, "Il file dei dati \"" + path + "\" supera i 2 GB, il massimo per un file di questo tipo: "
                                    "il programma non lo legge e non lo sovrascrive");
    EXPECT_EQ(table.recordCount(), 0u);
}

TEST_F(DataFileTest, aFileThatCannotBeOpenedSaysWhy)
{
    // A missing file and a folder fail with FileFault::Open, the message ending with the system's
    // error text, and the table stays open and empty.
    const platform::FileResult<void> missing = LoadDataFile(table, dir + "missing.dat");
    ASSERT_FALSE(missing.ok()) << "no error";
    EXPECT_EQ(missing.error().fault, platform::FileFault::Open) << "not a reading error";
    EXPECT_EQ(missing.error().message, "Cannot open file \"" + dir + "missing.dat\". No such file or directory");
    fs::create_directory(dir + "folder.dat");
    const platform::FileResult<void> folder = LoadDataFile(table, dir + "folder.dat");
    ASSERT_FALSE(folder.ok()) << "no error";
    EXPECT_EQ(folder.error().message, "Cannot open file \"" + dir + "folder.dat\". Is a directory");
    EXPECT_TRUE(table.isOpen());
    EXPECT_EQ(table.recordCount(), 0u);
}

TEST_F(DataFileTest, anUnreadableFileSaysPermissionDenied)
{
    // Mode 0 stops reading only for a process without root powers, hence this guard while the test
    // runs.
    const WithoutRootPowers plain;
    writeBytes(path, kHeader + "\r\n");
    ::chmod(path.c_str(), 0);
    EXPECT_EQ(load(kHeader), "Cannot open file \"" + path + "\". Permission denied");
}

// --- Writing ---------------------------------------------------------------

TEST_F(DataFileTest, anEmptyRegisterWritesTheHeaderLineAlone)
{
    ASSERT_EQ(save(), "");
    // Even an empty register writes the header, ended by CRLF like every line.
    EXPECT_EQ(readBytes(path), kHeader + "\r\n");
}

TEST_F(DataFileTest, writesEveryCellInItsTextForm)
{
    // The insert defaults, due 5 March 2030, a receivable of 150 with its balance set.
    table.append();
    // The first row shows the insert defaults as written: data_documento 01/01/1900, t_documento
    // 0,00 and t_inserimento a blank.
    table.field(scad::kDScadenza).setAsDate(platform::makeDate(2030, 3, 5));
    table.field(scad::kImportoAttivo).setAsAmount(150);
    table.field(scad::kSaldo).setAsAmount(150);
    table.post();
    // Values without a value, an empty flag, text with blanks and 1252 bytes.
    table.append();
    table.field(scad::kDScadenza).setAsDate(platform::makeDate(2030, 3, 6));
    // Cleared date and amount fields write as empty cells, an empty flag writes nothing where the
    // default writes a blank, -0.004 writes as 0,00 without a minus sign, and the 1252 bytes go
    // out unchanged.
    table.field(scad::kDataDocumento).clear();
    table.field(scad::kTDocumento).clear();
    table.field(scad::kTInserimento).setAsString("");
    table.field(scad::kDescrizione).setAsString(" Caff\xE8 \x80 ");
    table.field(scad::kImportoPassivo).setAsAmount(-0.004);
    table.post();
    ASSERT_EQ(save(), "");
    EXPECT_EQ(readBytes(path), kHeader + "\r\n"
                                   "05/03/2030\t\t01/01/1900\t\t0,00\t150,00\t0,00\t150,00\t \t261211134507\r\n"
                                   "06/03/2030\t Caff\xE8 \x80 \t\t\t\t0,00\t0,00\t\t\t261211134507\r\n");
}

TEST_F(DataFileTest, writesUnderTheSettingsInForceAtTheTime)
{
    addRow(5, "a", 1234.5);
    // The settings changed after the row was added govern the writing: month first with '-', and
    // '.' for decimals, so 5 March is 03-05-2030 and 1234.5 is 1234.50, with no grouping.
    platform::setCurrentRegional({platform::DateOrder::MonthDayYear, '-', '.'});
    ASSERT_EQ(save(), "");
    EXPECT_EQ(readBytes(path), kHeader + "\r\n03-05-2030\ta\t01-01-1900\t\t0.00\t1234.50\t0.00\t1234.50\t \t261211134507\r\n");
}

TEST_F(DataFileTest, writingLeavesTheTableAsItWas)
{
    addRow(1, "a", 1);
    addRow(2, "b", 2);
    addRow(3, "c", 3);
    table.moveTo(1);
    ChangeRecorder rec;
    // The recorder sees exactly one Reset during the save, and the current row and Browse state
    // stay as they were.
    table.addObserver(&rec);
    ASSERT_EQ(save(), "");
    table.removeObserver(&rec);
    EXPECT_EQ(table.currentPosition(), 1u);
    EXPECT_EQ(table.state(), platform::TableState::Browse);
    EXPECT_THAT(rec.kinds(), ElementsAre(platform::ChangeKind::Reset));
}

TEST_F(DataFileTest, aClosedTableWritesNothing)
{
    table.close();
    // A closed table saves with no error and creates no file.
    ASSERT_EQ(save(), "");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DataFileTest, whatIsWrittenReadsBackTheSame)
{
    addRow(9, " blanks around ", -12.5);
    // A tab, CR and LF inside a text each show as a blank, as the check after reading expects, so
    // the text reads back as one cell on one line.
    addRow(1, "tab\there\rand\nbreaks", 0.125);
    addRow(9, "same date", 1e6);
    // This row keeps the insert defaults' due date in 2026; its saldo is cleared and its key has
    // blanks around it.
    table.append();
    table.field(scad::kDescrizione).setAsString(std::string("\xE8\xE0\x80\x9C", 4));
    table.field(scad::kSaldo).clear();
    table.field(scad::kTInserimento).setAsString("S");
    table.field(scad::kNumScad).setAsString("  key  ");
    table.post();
    const std::vector<std::string> before = rows();
    ASSERT_EQ(save(), "");
    const std::string bytes = readBytes(path);

    // Reading at another moment shows the keys come from the file, not from the clock.
    platform::pinLocalNow(platform::LocalDateTime{2031, 1, 1, 0, 0, 0});  // read at another moment
    table.close();
    table.open();
    ASSERT_TRUE(LoadDataFile(table, path).ok());
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(table.textValue(table.rowAt(1), scad::kDescrizione), "tab here and breaks");
    // A second writing gives the very same bytes.
    ASSERT_EQ(save(), "");
    EXPECT_EQ(readBytes(path), bytes);
}

TEST_F(DataFileTest, everyAmountTheProgramTakesReadsBackExactlyWhateverTheCLibraryLocale)
{
    // On an Italian desktop the C library's decimal separator is a comma; the
    // file's text forms follow the regional settings alone.
    ASSERT_NE(std::setlocale(LC_ALL, "it_IT.UTF-8"), nullptr) << "not generated here (tools/test.sh generates it)";
    // Each case's cells list t_documento, attivo, passivo and saldo as written, with the C
    // library's locale Italian.
    struct Case {
        double attivo, passivo;
        const char* cells;  // t_documento .. saldo as written
    };
    constexpr double L = platform::kLargestAmount;
    // Saldo is attivo minus passivo, so L and -L give 1999999999999,98, twice the largest amount,
    // written with every digit.
    const Case cases[] = {
        {L, -L, "999999999999,99\t999999999999,99\t-999999999999,99\t1999999999999,98"},
        {-L, L, "-999999999999,99\t-999999999999,99\t999999999999,99\t-1999999999999,98"},
        {L, L, "999999999999,99\t999999999999,99\t999999999999,99\t0,00"},
        {L - 0.01, 0.01, "999999999999,98\t999999999999,98\t0,01\t999999999999,97"},
        {0.01, -0.01, "0,01\t0,01\t-0,01\t0,02"},
        {1.5, 0, "1,50\t1,50\t0,00\t1,50"},
        {123456789012.34, 98765432109.87, "123456789012,34\t123456789012,34\t98765432109,87\t24691356902,47"},
    };
    for (const Case& c : cases) {
        table.append();
        // Each case is due a day after the one before, so after reading row i is case i.
        table.field(scad::kDScadenza).setAsDate(platform::makeDate(2030, 3, 1) + static_cast<int>(&c - cases));
        table.field(scad::kTDocumento).setAsAmount(c.attivo);
        table.field(scad::kImportoAttivo).setAsAmount(c.attivo);
        table.field(scad::kImportoPassivo).setAsAmount(c.passivo);
        table.field(scad::kSaldo).setAsAmount(c.attivo - c.passivo);
        table.post();
    }
    const std::vector<std::string> before = rows();
    ASSERT_EQ(save(), "");
    const std::string bytes = readBytes(path);
    for (const Case& c : cases) EXPECT_NE(bytes.find(std::string("\t") + c.cells + "\t"), std::string::npos) << c.cells;

    table.close();
    table.open();
    ASSERT_TRUE(LoadDataFile(table, path).ok());
    // The load above also ran under the Italian locale; it goes back to C before the comparisons.
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(table.recordCount(), std::size(cases));
    EXPECT_EQ(rows(), before);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].cells);
        const platform::RowId row = table.rowAt(i);
        // Exact equality: each amount reads back as the very same double it was stored as.
        EXPECT_EQ(table.amountValue(row, scad::kImportoAttivo), cases[i].attivo);
        EXPECT_EQ(table.amountValue(row, scad::kImportoPassivo), cases[i].passivo);
    }
}

TEST_F(DataFileTest, anAmountThatIsNoNumberIsWrittenAsNoValue)
{
    // INF or NAN in the file would not read back, and would cost every line after it.
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity, minus infinity and NaN each go into attivo and saldo of a row of their own.
    for (double v : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        table.append();
        table.field(scad::kDScadenza).setAsDate(platform::makeDate(2030, 3, 1));
        table.field(scad::kImportoAttivo).setAsAmount(v);
        table.field(scad::kSaldo).setAsAmount(v);
        table.post();
    }
    addRow(2, "after", 5);
    ASSERT_EQ(save(), "");
    const std::string bytes = readBytes(path);
    EXPECT_EQ(bytes.find("INF"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("NAN"), std::string::npos) << bytes;
    table.close();
    table.open();
    EXPECT_EQ(load(bytes), "");
    // The three rows with no value and the row after them all read back.
    ASSERT_EQ(table.recordCount(), 4u);
    EXPECT_EQ(table.textValue(table.rowAt(3), scad::kDescrizione), "after");
}

// --- Replacing the file safely -----------------------------------------------

TEST_F(DataFileTest, replacesTheOldFileLeavingNothingElseBehind)
{
    writeBytes(path, "old content\r\n");
    ::chmod(path.c_str(), 0640);
    addRow(1, "a", 1);
    // The old file's mode 0640 stays after the replacement, and the folder holds no file but the
    // data file.
    ASSERT_EQ(save(), "");
    EXPECT_EQ(readBytes(path).substr(0, 10), "d_scadenza");
    EXPECT_THAT(filesInDir(), ElementsAre("Scaddata.dat"));
    struct stat st{};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the old file's permissions stay
}

TEST_F(DataFileTest, writesThroughASymbolicLinkToItsTarget)
{
    fs::create_directory(dir + "real");
    writeBytes(dir + "real/Scaddata.dat", "old\r\n");
    fs::create_symlink(dir + "real/Scaddata.dat", path);
    ASSERT_EQ(save(), "");
    // The link stays a link and its target gets the new bytes.
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(readBytes(dir + "real/Scaddata.dat"), kHeader + "\r\n");
}

TEST_F(DataFileTest, aPathThatCannotBeReplacedSaysWhyAndLeavesNoTemporaryFile)
{
    fs::create_directory(path);  // the target is a folder: even root cannot replace it
    writeBytes(path + "/inside", "x");
    // A folder at the path cannot be replaced: the message says so, its contents stay, and no
    // temporary file is left beside it.
    EXPECT_EQ(save(), "Cannot create file \"" + path + "\". Is a directory");
    EXPECT_THAT(filesInDir(), ElementsAre("Scaddata.dat"));
    EXPECT_EQ(readBytes(path + "/inside"), "x");

    const std::string missing = dir + "missing/Scaddata.dat";
    // A missing parent folder fails with the system's error text.
    const platform::FileResult<void> saved = SaveDataFile(table, missing);
    ASSERT_FALSE(saved.ok()) << "no error";
    EXPECT_EQ(saved.error().message, "Cannot create file \"" + missing + "\". No such file or directory");
}

TEST_F(DataFileTest, aReadOnlyFileIsNotReplaced)
{
    writeBytes(path, "old\r\n");
    ::chmod(path.c_str(), 0444);
    // A read-only file keeps its bytes and the save reports Permission denied, though its folder
    // is writable.
    EXPECT_EQ(save(), "Cannot create file \"" + path + "\". Permission denied");
    EXPECT_EQ(readBytes(path), "old\r\n");
    EXPECT_THAT(filesInDir(), ElementsAre("Scaddata.dat"));
}

TEST_F(DataFileTest, aFolderThatCannotBeWrittenIsLeftAlone)
{
    const WithoutRootPowers plain;
    writeBytes(path, "old\r\n");
    ::chmod(dir.c_str(), 0555);
    // With the folder at 0555 no file can be created in it; its mode is restored before the old
    // file is checked.
    EXPECT_EQ(save(), "Cannot create file \"" + path + "\". Permission denied");
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(readBytes(path), "old\r\n");
    EXPECT_THAT(filesInDir(), ElementsAre("Scaddata.dat"));
}

TEST_F(DataFileTest, aWriteThatFailsPartWayLeavesTheOldFileByteForByte)
{
    const std::string old = kHeader + "\r\n05/03/2030\tthe old register\r\n";
    writeBytes(path, old);
    // Two hundred rows on days 1 to 28 of March, amounts 0 to 199, well past the 4 KiB limit set
    // below.
    for (int i = 0; i < 200; ++i) addRow(1 + i % 28, "row " + std::to_string(i), i);
    // A file size limit makes the disk "full" after 4 KiB, for root too.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of the signal
    // ending the process; limit and signal are restored before any check.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message = save();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(readBytes(path), old);
    EXPECT_THAT(filesInDir(), ElementsAre("Scaddata.dat"));
    // The failed save leaves the table's rows untouched.
    EXPECT_EQ(table.recordCount(), 200u);
}

} // namespace
