// Filter files: what is written reads back exactly; what is not a filter
// is refused with its line and reason, and leaves nothing half-read.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "filter_test_helpers.h"
#include "platform/grid/filter_file.h"

namespace {

using namespace filtertest;

class FilterFile : public ::testing::Test {
protected:
    FilterRegister reg;
    // Built from reg, so it must stay declared after it.
    FilterColumns cols = reg.filterColumns();
};

TEST_F(FilterFile, readsBackExactlyWhatItWrote)
{
    // The text holds quotes, backslashes, control characters and bytes over 127, all of which the
    // writer has to escape.
    FilterNode specialText = cond(Descr, Op::Equal, {"x"});
    specialText.values[0].text = std::string("quote \" back\\slash tab\t cr\r lf\n \x80\xE8\xFF end", 37);
    // The cases cover an empty group, a single condition, nested and negated groups, missing
    // values given as nullptr, a text that needs escapes, an amount with many digits, and the
    // largest amounts.
    const FilterNode cases[] = {
        group(B::And, {}),
        group(B::And, {cond(Descr, Op::Equal, {"Affitto"})}),
        group(B::NotOr, {cond(DScad, Op::Between, {"01/01/1900", "31/12/2099"}), cond(DDoc, Op::NextMonth),
                         group(B::NotAnd, {cond(Saldo, Op::In, {"0,1", "-1234567,89", nullptr}),
                                           group(B::Or, {cond(S, Op::Blank), cond(NDoc, Op::NotLike, {"%_%"})})})}),
        group(B::And, {specialText, cond(Descr, Op::Equal, {nullptr}),
                       cond(Attivo, Op::GreaterOrEqual, {"0,30000000000000004"})}),
        // The largest amounts the program takes.
        group(B::And, {cond(Saldo, Op::Between, {"-999999999999,99", "999999999999,99"})}),
    };
    for (const FilterNode& f : cases) {
        const std::string bytes = writeFilter(f, cols);
        SCOPED_TRACE(bytes);
        const auto r = readFilter(bytes, cols);
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(r.value(), f);
        // Writing the read-back filter gives the same bytes, so each filter has a single written
        // form.
        EXPECT_EQ(writeFilter(r.value(), cols), bytes);
    }
}

TEST_F(FilterFile, keepsAnEmptyTextApartFromAMissingValue)
{
    // The values become an empty text followed by a missing one, and both must keep their null
    // flags through a write and a read.
    FilterNode in = cond(Descr, Op::In, {nullptr});
    in.values.insert(in.values.begin(), textValue(""));
    const FilterNode f = group(B::And, {in});
    const auto r = readFilter(writeFilter(f, cols), cols);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.value().children[0].values[0].null);
    EXPECT_TRUE(r.value().children[0].values[1].null);
}

TEST_F(FilterFile, refusesWhatIsNotAFilterWithLineAndReason)
{
    struct Bad {
        const char* bytes;
        int line;
        const char* error;
    };
    const Bad cases[] = {
        {"", 0, "il file e' vuoto"},
        {"d_scadenza\tdescrizione\r\n01/01/2005\tx\r\n", 1, "non e' un file di filtro"},
        {"SCADENZARIO-FILTER 2\nGROUP AND\nEND\n", 1, "non e' un file di filtro"},
        {"SCADENZARIO-FILTER 1\n", 0, "nessun gruppo nel filtro"},
        {"SCADENZARIO-FILTER 1\nGROUP AND\n", 0, "gruppo non chiuso"},
        {"SCADENZARIO-FILTER 1\nGROUP XOR\nEND\n", 2, "operatore di gruppo sconosciuto \"XOR\""},
        {"SCADENZARIO-FILTER 1\nCOND saldo BLANK\n", 2, "condizione fuori da un gruppo"},
        {"SCADENZARIO-FILTER 1\nEND\n", 2, "END senza gruppo aperto"},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nEND\nGROUP OR\nEND\n", 4, "testo dopo la fine del filtro"},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND numscad EQUAL TEXT \"1\"\nEND\n", 3, "colonna sconosciuta \"numscad\""},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND saldo ABOUT AMOUNT 1\nEND\n", 3, "operatore sconosciuto \"ABOUT\""},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND saldo LIKE AMOUNT 1\nEND\n", 3,
         "operatore \"LIKE\" non ammesso per la colonna \"SALDO\""},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND descrizione TODAY\nEND\n", 3,
         "operatore \"TODAY\" non ammesso per la colonna \"Descrizione\""},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND saldo BETWEEN AMOUNT 1\nEND\n", 3, "numero di valori errato per \"BETWEEN\""},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND saldo IN\nEND\n", 3, "numero di valori errato per \"IN\""},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND saldo BLANK NULL\nEND\n", 3, "numero di valori errato per \"BLANK\""},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND saldo EQUAL TEXT \"1\"\nEND\n", 3,
         "valore \"TEXT\" non adatto alla colonna \"SALDO\""},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND saldo EQUAL AMOUNT 1,5\nEND\n", 3, "importo non valido \"1,5\""},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND saldo EQUAL AMOUNT nan\nEND\n", 3, "importo non valido \"nan\""},
        // Amounts no register holds and the builder's fields refuse.
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND saldo EQUAL AMOUNT 1e299\nEND\n", 3,
         "importo fuori dai limiti \"1e299\": ammessi da -999999999999,99 a 999999999999,99"},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND importo_attivo IN AMOUNT 1 AMOUNT -1000000000000\nEND\n", 3,
         "importo fuori dai limiti \"-1000000000000\": ammessi da -999999999999,99 a 999999999999,99"},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND saldo EQUAL AMOUNT inf\nEND\n", 3, "importo non valido \"inf\""},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND d_scadenza EQUAL DATE 2005-02-30\nEND\n", 3,
         "data non valida \"2005-02-30\""},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND descrizione EQUAL TEXT \"open\nEND\n", 3, "testo non chiuso"},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND descrizione EQUAL TEXT \"\\q\"\nEND\n", 3,
         "sequenza di escape non valida"},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND descrizione EQUAL TEXT \"a\"b\nEND\n", 3,
         "testo seguito da altri caratteri"},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nCOND descrizione EQUAL\nEND\n", 3, "numero di valori errato per \"EQUAL\""},
        {"SCADENZARIO-FILTER 1\nGROUP AND\nhello\nEND\n", 3, "riga non riconosciuta \"hello\""},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto r = readFilter(c.bytes, cols);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error().line, c.line);
        EXPECT_EQ(r.error().message, c.error);
    }
}

// The limits that keep opening a file quick: the deepest nesting and the
// most rows (groups and conditions) read, and one row more refused.
TEST_F(FilterFile, readsUpToTheLimitsAndRefusesOneMore)
{
    const std::string header = "SCADENZARIO-FILTER 1\n";
    // nested(n) writes n GROUP lines and then n END lines under the header, so the n-th GROUP is
    // on line n + 1, and one group past the limit fails on line kMaxFilterDepth + 2.
    auto nested = [&](int groups) {
        std::string bytes = header;
        for (int i = 0; i < groups; ++i) bytes += "GROUP OR\n";
        for (int i = 0; i < groups; ++i) bytes += "END\n";
        return bytes;
    };
    auto wide = [&](int rows) {  // the root and rows - 1 conditions
        std::string bytes = header + "GROUP AND\n";
        for (int i = 1; i < rows; ++i) bytes += "COND descrizione LIKE TEXT \"%a%\"\n";
        return bytes + "END\n";
    };
    const struct {
        const char* name;
        std::string bytes;
        int line;  // 0: read
        std::string error;
    } cases[] = {
        {"deepest nesting", nested(kMaxFilterDepth), 0, ""},
        {"one level deeper", nested(kMaxFilterDepth + 1), kMaxFilterDepth + 2, "gruppi annidati troppo in profondita'"},
        {"most rows", wide(kMaxFilterRows), 0, ""},
        {"one row more", wide(kMaxFilterRows + 1), kMaxFilterRows + 2,
         "troppe righe: un filtro ne ha al massimo " + std::to_string(kMaxFilterRows)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = readFilter(c.bytes, cols);
        EXPECT_EQ(r.ok(), c.line == 0);
        EXPECT_EQ(r.error().line, c.line);
        EXPECT_EQ(r.error().message, c.error);
    }
}

TEST_F(FilterFile, givesAFilterOrAnErrorForAnyDamageToAFile)
{
    // Bytes changed, cut or repeated at random: never a crash, and whatever
    // reads as a filter writes back to bytes that read as the same filter.
    const std::string good = writeFilter(
        group(B::NotOr, {cond(DScad, Op::Between, {"01/01/2026", "31/12/2026"}), cond(Descr, Op::Like, {"%a_b%"}),
                         group(B::And, {cond(Saldo, Op::In, {"1,5", nullptr}), cond(S, Op::NotBlank)})}),
        cols);
    // A 64-bit linear congruential generator with a fixed seed damages the bytes the same way on
    // every run. The upper bits are returned because the low bits of such a generator repeat
    // quickly.
    std::uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>(state >> 33);
    };
    // Bytes that matter to the reader: line ends, quotes, escapes, spaces, digits, signs, a NUL
    // and a byte over 127.
    constexpr char kBytes[] = {'\n', '"', '\\', ' ', 'x', '0', '9', '-', '.', 'E', '\r', '\0', '\xFF', '%'};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = good;
        // One to four edits per round.
        for (int edits = 1 + static_cast<int>(next() % 4); edits > 0; --edits) {
            const std::size_t at = next() % bytes.size();
            switch (next() % 4) {
            // An edit changes one byte, cuts up to 8 bytes, inserts a copy of up to 12 bytes from
            // elsewhere, or cuts off everything after position at.
            case 0: bytes[at] = kBytes[next() % sizeof kBytes]; break;
            case 1: bytes.erase(at, 1 + next() % 8); break;
            case 2: bytes.insert(at, bytes.substr(next() % bytes.size(), 1 + next() % 12)); break;
            default: bytes.resize(at + 1); break;
            }
            // Kept non-empty so the next next() % bytes.size() never divides by zero.
            if (bytes.empty()) bytes = "x";
        }
        SCOPED_TRACE(bytes);
        const auto r = readFilter(bytes, cols);
        if (!r.ok()) {
            EXPECT_FALSE(r.error().message.empty());
            continue;
        }
        // The damaged bytes need not come back; only the filter read from them must survive a
        // write and a read.
        const auto again = readFilter(writeFilter(r.value(), cols), cols);
        ASSERT_TRUE(again.ok()) << again.error().message;
        EXPECT_EQ(again.value(), r.value());
    }
}

class FilterFileOnDisk : public FilterFile {
protected:
    void SetUp() override
    {
        // Named by process id, so runs at the same time do not share a folder; TearDown removes it
        // with everything in it.
        dir = std::filesystem::temp_directory_path() / ("filter_file_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

TEST_F(FilterFileOnDisk, savesAndOpensAFile)
{
    const FilterNode f = group(B::Or, {cond(S, Op::Equal, {"S"}), group(B::And, {cond(DScad, Op::ThisYear)})});
    ASSERT_TRUE(saveFilterFile(path("mio.flt"), f, cols).ok());
    EXPECT_EQ(loadFilterFile(path("mio.flt"), cols).value(), f);
    // Saving again replaces it and leaves no temporary file behind.
    ASSERT_TRUE(saveFilterFile(path("mio.flt"), group(B::And, {}), cols).ok());
    EXPECT_EQ(loadFilterFile(path("mio.flt"), cols).value(), group(B::And, {}));
    // A single entry means the saved file has no temporary beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

TEST_F(FilterFileOnDisk, reportsFilesThatCannotBeReadOrWritten)
{
    auto message = [](auto&& action) {
        const auto result = action();
        return result.ok() ? std::string("no error") : result.error().message;
    };
    // Opening gives the reason and the line; the window words them.
    auto opening = [&](const std::string& file) {
        const FileResult<FilterNode> r = loadFilterFile(file, cols);
        return r.ok() ? std::string("no error")
                      : std::to_string(static_cast<int>(r.error().fault)) + " " + std::to_string(r.error().line) + " "
                            + r.error().message;
    };
    const auto fault = [](FileFault f) { return std::to_string(static_cast<int>(f)) + " "; };
    EXPECT_EQ(opening(path("missing.flt")), fault(FileFault::Open) + "0 No such file or directory");
    EXPECT_EQ(opening(dir.string()), fault(FileFault::Open) + "0 Is a directory");
    ASSERT_EQ(::mkfifo(path("fifo.flt").c_str(), 0600), 0);
    // A FIFO is refused as not a regular file.
    EXPECT_EQ(opening(path("fifo.flt")), fault(FileFault::NotRegular) + "0 è una FIFO (pipe con nome)");
    // One byte over kMaxFilterFileSize is enough for TooLarge.
    std::ofstream(path("big.flt")) << std::string(kMaxFilterFileSize + 1, '#');
    EXPECT_EQ(opening(path("big.flt")),
              fault(FileFault::TooLarge) + "0 supera i 4 MB, il massimo per un file di questo tipo");
    std::ofstream(path("data.flt")) << "d_scadenza\tdescrizione\r\n";
    // Stopped carries the line where reading stopped.
    EXPECT_EQ(opening(path("data.flt")), fault(FileFault::Stopped) + "1 non e' un file di filtro");
    // A refused save says why.
    EXPECT_EQ(message([&] { return saveFilterFile(path("fifo.flt"), group(B::And, {}), cols); }),
              "Impossibile scrivere il file \"fifo.flt\": è una FIFO (pipe con nome).");
    // Removed so the final count sees only what the saves may have left.
    std::filesystem::remove(path("fifo.flt"));
    std::filesystem::remove(path("big.flt"));
    EXPECT_EQ(message([&] { return saveFilterFile(path("no/such/folder.flt"), group(B::And, {}), cols); }),
              "Impossibile scrivere il file \"folder.flt\": " + std::string(std::strerror(ENOENT)) + ".");
    // A folder holds the file's name, so saving over it fails with EISDIR.
    std::filesystem::create_directory(dir / "taken.flt");
    EXPECT_EQ(message([&] { return saveFilterFile(path("taken.flt"), group(B::And, {}), cols); }),
              "Impossibile scrivere il file \"taken.flt\": " + std::string(std::strerror(EISDIR)) + ".");
    // Two entries are left, data.flt and the folder taken.flt, so the refused saves left no
    // temporary.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
}

} // namespace

namespace {

TEST_F(FilterFile, readsAFileWrittenByHandInUtf8AsUtf8)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;  // Windows-1252, as the register holds it
    };
    const std::string head = "SCADENZARIO-FILTER 1\nGROUP AND\nCOND descrizione EQUAL TEXT \"";
    const std::string tail = "\"\nEND\n";
    // Bytes that form valid UTF-8 are turned into Windows-1252: a leading byte-order mark is
    // dropped and a character Windows-1252 lacks becomes "?". An escape gives its byte directly.
    // Bytes that are not valid UTF-8, an overlong form included, are kept as they are.
    const Case cases[] = {
        {"UTF-8 without a mark", head + "Caff\xC3\xA8" + tail, "Caff\xE8"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + head + "Caff\xC3\xA8" + tail, "Caff\xE8"},
        {"a mark and nothing but ASCII", "\xEF\xBB\xBF" + head + "Caffe" + tail, "Caffe"},
        {"the euro sign and a character Windows-1252 lacks", head + "\xE2\x82\xAC \xE2\x86\x92" + tail, "\x80 ?"},
        {"an escape stays a Windows-1252 byte in a UTF-8 file", head + "\\xE8 \xC3\xA8" + tail, "\xE8 \xE8"},
        {"Windows-1252 bytes that are not UTF-8 stay as they are", head + "Caff\xE8 \xC3" + tail, "Caff\xE8 \xC3"},
        {"an overlong form is not UTF-8", head + "\xC0\xAF" + tail, "\xC0\xAF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = readFilter(c.bytes, cols);
        ASSERT_TRUE(r.ok()) << r.error().message;
        ASSERT_EQ(r.value().children.size(), 1u);
        EXPECT_EQ(r.value().children[0].values.at(0).text, c.text);
    }
    // What is written stays ASCII with escapes, and reads back the same.
    const FilterNode coffee = group(B::And, {cond(Descr, Op::Equal, {"Caff\xE8"})});
    // The writer escapes the byte over 127, so the file it writes is ASCII and reads back as the
    // same filter.
    const std::string written = writeFilter(coffee, cols);
    EXPECT_NE(written.find("Caff\\xE8"), std::string::npos) << written;
    EXPECT_EQ(readFilter(written, cols).value(), coffee);
}

} // namespace
