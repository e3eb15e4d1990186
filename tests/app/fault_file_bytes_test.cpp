// Damaged and odd data files, read and written by the program's own reader
// and writer on real files: a register cut at every byte, a table of odd
// bytes, and the round trips (every register written reads back the same,
// every file in the program's form reads and writes back byte for byte).
// The last row runs the real program on a damaged file.
#include <gtest/gtest.h>

#include "data/data_file.h"
#include "data/scad_fields.h"
#include "fault_program_run.h"
#include "platform/regional/regional_settings.h"

namespace {

using namespace fault;
using platform::MemTable;

class FileBytes : public ::testing::Test {
protected:
    FileBytes()
    {
        platform::setCurrentRegional(platform::RegionalSettings::italian());
        platform::pinLocalNow(platform::LocalDateTime{2026, 12, 11, 13, 45, 7});
        path = folder.dir + "Scaddata.dat";
    }
    ~FileBytes() override { platform::pinLocalNow(std::nullopt); }

    static std::unique_ptr<MemTable> newTable()
    {
        auto table = std::make_unique<MemTable>(scad::scheduleFields());
        scad::setUpScheduleTable(*table, scad::NewRows::WithInsertDefaults);
        table->open();
        return table;
    }

    struct Reading {
        std::unique_ptr<MemTable> table;
        std::string error;  // "" when the whole file was read
    };
    Reading read(const std::string& bytes)
    {
        writeBytes(path, bytes);
        Reading r{newTable(), {}};
        if (const auto read = LoadDataFile(*r.table, path); !read.ok()) r.error = read.error().message;
        return r;
    }
    std::string write(MemTable& table)
    {
        const std::string out = folder.dir + "written.dat";
        if (const auto saved = SaveDataFile(table, out); !saved.ok()) ADD_FAILURE() << saved.error().message;
        return readBytes(out);
    }
    // What the program writes reads back to the same register: written
    // again, it gives the same bytes.
    void expectRoundTrip(MemTable& table)
    {
        const std::string once = write(table);
        Reading again = read(once);
        EXPECT_EQ(again.error, "");
        EXPECT_EQ(again.table->recordCount(), table.recordCount());
        EXPECT_EQ(write(*again.table), once);
    }

    ProgramFolder folder;
    std::string path;
};

TEST_F(FileBytes, readsAndWritesBackTheProgramsOwnFormByteForByte)
{
    for (const int rows : {0, 1, 7, 400}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        const std::string file = canonicalRegister(rows);
        Reading r = read(file);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.table->recordCount(), static_cast<std::size_t>(rows));
        EXPECT_EQ(write(*r.table), file);
    }
}

// Cut at every byte: the complete lines before the cut always come back
// exactly, the cut line is either read or stops the reading with one of
// the reader's messages, and whatever was read writes and reads back.
TEST_F(FileBytes, keepsEveryCompleteLineOfARegisterCutAtAnyByte)
{
    const std::string file = canonicalRegister(3);
    std::vector<std::size_t> lineEnds;  // offsets just after each CR LF
    for (std::size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2))
        lineEnds.push_back(at + 2);

    for (std::size_t cut = 0; cut <= file.size(); ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        Reading r = read(file.substr(0, cut));
        std::size_t complete = 0;  // complete rows before the cut
        for (std::size_t i = 1; i < lineEnds.size(); ++i)
            if (lineEnds[i] - 2 <= cut) ++complete;
        const bool headerComplete = cut >= lineEnds[0] - 2;

        if (!r.error.empty()) {
            EXPECT_TRUE(r.error.find("is not a valid") != std::string::npos
                        || r.error.rfind("List index out of bounds", 0) == 0
                        || (!headerComplete && r.error.rfind("La prima riga del file non nomina", 0) == 0))
                << r.error;
            EXPECT_EQ(r.table->recordCount(), complete);
        } else if (headerComplete) {
            EXPECT_GE(r.table->recordCount(), complete);
            EXPECT_LE(r.table->recordCount(), complete + 1);
        }
        // The cut line may have become a row of another date, anywhere in
        // the order; every complete line is there as it was.
        const std::string written = write(*r.table);
        for (std::size_t i = 1; i <= complete; ++i) {
            const std::string line = file.substr(lineEnds[i - 1], lineEnds[i] - lineEnds[i - 1]);
            EXPECT_NE(written.find(line), std::string::npos) << "row " << i << " lost";
        }
        expectRoundTrip(*r.table);
    }
}

struct OddBytes {
    const char* name;
    std::string description;  // the bytes of the description cell in the file
    std::string stored;       // the description as read (first row)
    std::size_t rows;         // rows read
    const char* error;        // the reader's message, "" when none
};

// A row's line with `description` as its description cell, then a second,
// ordinary row.
std::string fileWith(const std::string& description)
{
    return kHeader + "05/03/2030\t" + description + "\t01/01/1900\t\t0,00\t0,00\t0,00\t\t \t261211134507\r\n"
        + "06/03/2030\tsecondo\t01/01/1900\t\t0,00\t0,00\t0,00\t\t \t261211134508\r\n";
}

std::string highBytes()
{
    std::string s;
    for (int b = 0x80; b <= 0xFF; ++b) s.push_back(static_cast<char>(b));
    return s;
}

TEST_F(FileBytes, readsOddBytesAsTheFormatSaysAndWritesWhatItReadBackTheSame)
{
    const std::string longText(300, 'x');
    const std::string nulMessage = "Il file contiene un byte NUL (codice 0) alla riga 2, byte "
        + std::to_string(kHeader.size() + 14) + " del file: non è testo scritto dal programma";
    const OddBytes cases[] = {
        {"nul_stops_the_reading", std::string("ab\0cd", 5), "", 0, nulMessage.c_str()},
        {"lone_cr_breaks_the_line", "ab\rcd", "ab", 1, "'cd' is not a valid date"},
        {"lone_lf_breaks_the_line", "ab\ncd", "ab", 1, "'cd' is not a valid date"},
        {"tab_shifts_the_cells", "ab\tcd", "", 0, "'cd' is not a valid date"},
        {"over_long_value_is_cut", longText, longText.substr(0, 75), 2, ""},
        {"undefined_cp1252_bytes", "\x81\x8D\x8F\x90\x9D", "\x81\x8D\x8F\x90\x9D", 2, ""},
        {"high_bytes_part_1", highBytes().substr(0, 64), highBytes().substr(0, 64), 2, ""},
        {"high_bytes_part_2", highBytes().substr(64, 64), highBytes().substr(64, 64), 2, ""},
        {"blanks_kept", "  a  ", "  a  ", 2, ""},
    };
    for (const OddBytes& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r = read(fileWith(c.description));
        EXPECT_EQ(r.error, c.error);
        ASSERT_EQ(r.table->recordCount(), c.rows);
        if (c.rows > 0) {
            EXPECT_EQ(std::string(r.table->textValue(r.table->rowAt(0), scad::kDescrizione)), c.stored);
        }
        if (c.error[0] == '\0' && c.rows == 2 && c.description.size() <= 75) {
            EXPECT_EQ(write(*r.table), fileWith(c.description)) << "written back byte for byte";
        }
        expectRoundTrip(*r.table);
    }
}

// Values that could only come from the dialog or another program: what the
// file cannot carry becomes a blank, and the register reads back the same.
TEST_F(FileBytes, writesEveryValueTheTableCanHoldSoThatItReadsBack)
{
    auto table = newTable();
    const std::string values[] = {
        std::string("nul\0inside", 10), "tab\tinside", "cr\rinside", "lf\ninside", "crlf\r\ninside", highBytes(),
        std::string(200, 'y'),
    };
    for (const std::string& v : values) {
        table->append();
        table->fieldByName("descrizione").setAsString(v);
        table->fieldByName("n_documento").setAsString(v);
        table->post();
    }
    Reading r = read(write(*table));
    EXPECT_EQ(r.error, "");
    ASSERT_EQ(r.table->recordCount(), table->recordCount());
    for (std::size_t i = 0; i < table->recordCount(); ++i) {
        for (const int f : {scad::kDescrizione, scad::kNDocumento}) {
            const std::string_view v = table->textValue(table->rowAt(i), f);
            EXPECT_EQ(v.find_first_of(std::string("\t\r\n\0", 4)), std::string_view::npos);
            EXPECT_EQ(r.table->textValue(r.table->rowAt(i), f), v);
        }
    }
    expectRoundTrip(*table);
}

// The real program on a file cut in the middle of an amount of the third
// row: the rows before stay, the file is kept byte for byte beside it, and
// the end of the run writes what was read.
TEST_F(FileBytes, keepsACopyOfADamagedFileWhenTheProgramStopsReadingIt)
{
    folder.install();
    const std::string full = canonicalRegister(4);
    std::size_t cut = 0;
    for (int line = 0; line < 3; ++line) cut = full.find("\r\n", cut) + 2;
    const std::string damaged = full.substr(0, cut) + "01/01/2027\t\t01/01/1900\t\t1.234,50\r\n";
    writeBytes(folder.dataFile(), damaged);

    ProgramRun run(folder);
    ASSERT_TRUE(run.waitUntilIdle()) << "the error box is up";
    EXPECT_EQ(run.endWithSigterm(), 0) << run.output();

    const QStringList files = folder.programFiles();
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    const QString copy = files[0] == QLatin1String("Scaddata.dat") ? files[1] : files[0];
    EXPECT_TRUE(copy.startsWith(QLatin1String("Scaddata.dat.bak-"))) << copy.toStdString();
    EXPECT_EQ(readBytes(folder.dir + copy.toStdString()), damaged);
    EXPECT_EQ(readBytes(folder.dataFile()), full.substr(0, cut));
}

} // namespace
