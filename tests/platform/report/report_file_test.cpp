/*
 * Checks the page file of a laid-out report. A Document written by writeReport and read back by
 * readReport must match item for item, and damaged or foreign content must be refused with a
 * message and, where the case knows it, the line where reading stopped. saveReportFile and
 * loadReportFile bring in the disk: a failed save must leave no file or folder behind, and a large
 * file that does not start like a report must be turned down after only its first bytes are read.
 * sampleDocument supplies the content for every test, and expectSame compares two documents field
 * by field.
 */
#include "platform/report/report_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <filesystem>
#include <fstream>

namespace platform::report {
namespace {

// The content exercises what the format must carry: a tab in the title, a backslash, a byte
// outside ASCII and a CR/LF inside texts, a style with no face but a pen width, fractional
// coordinates and a page with no items. The damaged cases below edit the written form of this
// document by text replacement, so changing a value here can make a replacement miss or land
// elsewhere.
Document sampleDocument()
{
    Document doc;
    doc.title = "STAMPA\tSCADENZARIO";
    doc.pageWidth = 210;
    doc.pageHeight = 297;
    // styleIndex returns the position in the style table, in the order of these calls. The damaged
    // cases rely on that order: in the written form the line item refers to style 2 and the first
    // text to style 1.
    const auto grey = doc.styleIndex({{"Courier New", 9, false}, ColorSpec::fromRgb(0x808080), Alignment::Center, 0});
    const auto bold = doc.styleIndex({{"Courier New", 12, true}, ColorSpec::windowTextColor(), Alignment::Right, 0});
    const auto pen = doc.styleIndex({{}, ColorSpec::fromRgb(0x808080), Alignment::Left, 0.53});
    Page& first = doc.addPage();
    first.addText(bold, 10, 19.26f, 189.18f, 4.8f, "Caff\xE8 \\ 12,50");
    first.addLine(pen, 10, 26.01f, 190.24f);
    first.addText(grey, 162.4f, 26.93f, 17.46f, 3.65f, "Attivo\r\n");
    doc.addPage().addText(grey, 10, 10, 21.43f, 3.65f, "01/01/1900");
    doc.addPage();  // an empty page stays a page
    return doc;
}

// The comparison goes field by field rather than through one equality, so a failure names the page
// and the field. Counts are ASSERTed so the loops never index past the shorter list. Coordinates
// are compared exactly, so the round trip must restore every float unchanged.
void expectSame(const Document& a, const Document& b)
{
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.pageWidth, b.pageWidth);
    EXPECT_EQ(a.pageHeight, b.pageHeight);
    EXPECT_EQ(a.styles(), b.styles());
    ASSERT_EQ(a.pageCount(), b.pageCount());
    for (std::size_t p = 0; p < a.pageCount(); ++p) {
        SCOPED_TRACE(p);
        const auto& ia = a.page(p).items();
        const auto& ib = b.page(p).items();
        ASSERT_EQ(ia.size(), ib.size());
        for (std::size_t i = 0; i < ia.size(); ++i) {
            EXPECT_EQ(ia[i].kind, ib[i].kind);
            EXPECT_EQ(ia[i].style, ib[i].style);
            EXPECT_EQ(ia[i].x, ib[i].x);
            EXPECT_EQ(ia[i].y, ib[i].y);
            EXPECT_EQ(ia[i].width, ib[i].width);
            EXPECT_EQ(ia[i].height, ib[i].height);
            EXPECT_EQ(a.page(p).text(ia[i]), b.page(p).text(ib[i]));
        }
    }
}

TEST(ReportFile, roundTripKeepsEveryPageItemAndStyleExactly)
{
    const Document doc = sampleDocument();
    // The error's message and line are printed only when the load fails, to show where the reader
    // stopped.
    const FileResult<Document> loaded = readReport(writeReport(doc));
    ASSERT_TRUE(loaded.ok()) << loaded.error().message << " at line " << loaded.error().line;
    expectSame(doc, loaded.value());
}

TEST(ReportFile, damagedContentIsRefusedWithItsLine)
{
    const std::string good = writeReport(sampleDocument());
    struct Case {
        const char* name;
        std::string content;
        int line;
        const char* reason = nullptr;  // when the reason matters
    };
    // Only the first occurrence is replaced, and each pattern must occur in the good content,
    // because a find that returns npos would make replace throw.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // The expected lines follow the written form of sampleDocument: header on 1, page size on 3,
    // the three styles on 4 to 6, the first page's text and line on 9 and 10, the page count on
    // 15. A line of 0 leaves the line unchecked, as for an empty file or one cut short. The width
    // 190.24f is written as the double nearest that float, which is why its pattern carries all
    // those digits.
    const Case cases[] = {
        {"empty file", "", 0},
        {"another format", "%PDF-1.4\n", 1},
        {"newer version", replaced("SCADREPORT\t1", "SCADREPORT\t2"), 1},
        {"bad page size", replaced("page\t210", "page\t-210"), 3},
        {"page size not a number", replaced("page\t210", "page\tnan"), 3},
        {"infinite page size", replaced("\t297\n", "\tinf\n"), 3},
        {"page longer than any paper", replaced("\t297\n", "\t1e300\n"), 3},
        {"position not a number", replaced("L\t2\t10\t", "L\t2\tnan\t"), 10},
        {"infinite pen width", replaced("\t0.53\n", "\t-inf\n"), 6},
        {"unknown alignment", replaced("\tC\t", "\tX\t"), 4},
        {"style out of range", replaced("L\t2\t", "L\t7\t"), 10},
        {"bad escape", replaced("\\\\ 12", "\\q 12"), 9},
        {"cut short", good.substr(0, good.size() - 4), 0},
        {"page count does not match", replaced("pages\t3", "pages\t4"), 15},
        // Measures no page or type face has, which the painter and the PDF
        // would choke on.
        {"pen a kilometre wide", replaced("\t0.53\n", "\t1e30\n"), 6,
         "spessore della penna fuori dai limiti (da 0 a 100 mm): 1e30"},
        {"negative pen", replaced("\t0.53\n", "\t-1\n"), 6, "spessore della penna fuori dai limiti (da 0 a 100 mm): -1"},
        {"font of a million points", replaced("Courier New\t9\t", "Courier New\t1e6\t"), 4,
         "corpo del carattere fuori dai limiti (da 0 a 1000 punti): 1e6"},
        {"font of no size", replaced("Courier New\t9\t", "Courier New\t0\t"), 4},
        {"text far off the page", replaced("T\t1\t10\t", "T\t1\t1e30\t"), 9,
         "misura fuori dai limiti (oltre 100000 mm): 1e30"},
        {"line of a huge width", replaced("\t190.24000549316406\n", "\t3e38\n"), 10, "misura fuori dai limiti (oltre 100000 mm): 3e38"},
    };
    // Every case must fail with a non-empty message, and the line and the exact wording are
    // checked only where the case gives them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileResult<Document> loaded = readReport(c.content);
        ASSERT_FALSE(loaded.ok());
        EXPECT_FALSE(loaded.error().message.empty());
        if (c.line > 0) {
            EXPECT_EQ(loaded.error().line, c.line);
        }
        if (c.reason) {
            EXPECT_EQ(loaded.error().message, c.reason);
        }
    }
}

TEST(ReportFile, saveWritesTheFileAndAFailedSaveLeavesNothingBehind)
{
    // The folder is emptied first so that the count of entries at the end sees only what this test
    // wrote.
    const auto dir = std::filesystem::temp_directory_path() / "report_file_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "pages.srp").string();

    EXPECT_TRUE(saveReportFile(sampleDocument(), path).ok());
    const FileResult<Document> loaded = loadReportFile(path);
    ASSERT_TRUE(loaded.ok());
    expectSame(sampleDocument(), loaded.value());

    // The folder "missing" does not exist, so opening fails with ENOENT, and the save must not
    // create it.
    const std::string unwritable = (dir / "missing" / "pages.srp").string();
    const FileResult<void> failure = saveReportFile(sampleDocument(), unwritable);
    ASSERT_FALSE(failure.ok());
    EXPECT_EQ(failure.error().fault, FileFault::Open);
    // The reason alone, for the preview's Italian sentence that names the file.
    EXPECT_EQ(failure.error().message, std::strerror(ENOENT));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_FALSE(loadReportFile(unwritable).ok());
    // Exactly one entry remains, the report saved above, so the failed save added nothing to the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    std::filesystem::remove_all(dir);
}

// Bytes this process has read through the system so far.
std::uint64_t bytesRead()
{
    // rchar counts the bytes passed through read calls, cached or not, so it measures what the
    // loader asked for rather than what came from the disk. It yields 0 if the key is absent.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// A large file that is no saved report (a PDF, a film, the register) is
// refused on its first bytes: the window does not freeze while it is read,
// the memory does not fill with it.
TEST(ReportFile, refusesALargeFileThatIsNoReportWithoutReadingItWhole)
{
    const auto dir = std::filesystem::temp_directory_path() / ("report_file_large_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "film.srp").string();
    for (const char* start : {"%PDF-1.4\n", "SCADREPORT", "SCADREPORTX\t1\n", ""}) {
        SCOPED_TRACE(start);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << start;
        // Sparse: 1,000 MB, no room on the disk.
        std::filesystem::resize_file(path, std::uint64_t(1000) << 20);
        const std::uint64_t before = bytesRead();
        const FileResult<Document> loaded = loadReportFile(path);
        const std::uint64_t read = bytesRead() - before;
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().message, "non è un report salvato dal programma");
        EXPECT_EQ(loaded.error().line, 1);
        // Reading under 1 MiB of a 1000 MiB file shows the loader stopped after the start.
        EXPECT_LT(read, std::uint64_t(1) << 20) << "bytes read";
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace platform::report
