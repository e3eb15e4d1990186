// The page written for small arranged grids, compared whole with the
// expected pages beside this file (SCAD_UPDATE_PAGES=1 rewrites them from
// the output, to be read and checked by eye before committing).
#include "output/html_export.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include "data/schedule_grid_columns.h"
#include "file_bytes.h"
#include "lent_texts.h"
#include "output/html_text.h"
#include "platform/dataset/data_source.h"
#include "platform/dataset/mem_table.h"
#include "platform/files/error.h"
#include "platform/files/replacing_file.h"
#include "platform/text/cp1252.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::grid;
using output::classicSystemColor;
using output::HtmlGridLooks;

enum Col { DScad, Descr, Attivo, S };

// Four columns of the register as the program defines them, with their
// looks: cell styles that look the same (one class), header styles, the
// footer style, a settled flag in its own colours.
struct SmallRegister {
    MemTable table{{{"d_scadenza", FieldType::Date, 0},
                    {"descrizione", FieldType::Text, 75},
                    {"importo_attivo", FieldType::Amount, 0},
                    {"t_inserimento", FieldType::Text, 20}}};
    DataSource source{&table};
    GridView view;
    HtmlGridLooks looks;

    SmallRegister() : view(source, columns(), cxStyleRepository1())
    {
        setCurrentRegional(RegionalSettings::italian());
        table.setSortedField("d_scadenza");
        table.open();
        looks.systemColor = classicSystemColor;
        looks.defaultStyle.background = Color::system(Color::Role::ButtonFace);
        looks.footerStyle = kScheduleFooterStyle;
        looks.indentWidth = 14;
        view.setAvailableWidth(400);
    }

    static std::vector<ColumnDef> columns()
    {
        std::vector<ColumnDef> out;
        for (ColumnDef& c : cxGrid1DBTableView1Columns())
            for (const char* caption : {"D.Scad.", "Descrizione", "ATTIVO", "S"})
                if (c.caption == caption) out.push_back(std::move(c));
        return out;
    }

    void add(std::initializer_list<const char*> values)
    {
        table.append();
        int i = 0;
        for (const char* v : values) {
            if (*v)
                table.field(i).setAsString(v);
            ++i;
        }
        table.post();
    }

    // Five rows over two due dates and both settled states; one description
    // with markup characters and an accented letter (Windows-1252 0xE0), one
    // row without an amount.
    void addFiveRows()
    {
        add({"01/06/2005", "Affitto <ufficio> & \"box\" citt\xE0", "100", "S"});
        add({"01/06/2005", "Luce", "20,5", " "});
        add({"15/06/2005", "Gas", "", " "});
        add({"15/06/2005", "Telefono", "30,25", "S"});
        add({"15/06/2005", "Acqua", "12", "S"});
    }
};

// Compares `page` with the expected page `name`, in which "@TITLE@" stands
// for the escaped `title` (in the page's title; its table's caption says
// what the table is).
void expectPage(const std::string& page, const std::string& title, const char* name)
{
    const fs::path expectedPath = fs::path(SCAD_TEST_DATA) / "html_pages" / name;
    std::string escapedTitle;
    output::appendHtmlUtf8Text(escapedTitle, title);
    std::string generic = page;
    for (const char* tag : {"title"}) {
        const std::string open = std::string("<") + tag + ">", close = std::string("</") + tag + ">";
        const std::string marker = open + escapedTitle + close;
        if (const auto at = generic.find(marker); at != std::string::npos)
            generic.replace(at, marker.size(), open + "@TITLE@" + close);
    }
    if (std::getenv("SCAD_UPDATE_PAGES")) {
        writeBytes(expectedPath, generic);
        return;
    }
    EXPECT_EQ(generic, readBytes(expectedPath)) << "expected page: " << expectedPath;
}

class HtmlExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("html_export_test_" + std::to_string(::getpid()) + "_"
                                               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        path_ = (folder_ / "ScadLst.html").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string exportPage(SmallRegister& r)
    {
        output::exportGridHtml(r.view, r.looks, path_);
        return readBytes(path_);
    }

    fs::path folder_;
    std::string path_;
};

TEST_F(HtmlExport, writesTheUngroupedGridInItsOrder)
{
    SmallRegister r;
    r.addFiveRows();
    r.view.clickHeader(Descr, GridView::ClickModifier::None);
    r.view.moveColumn(S, 1);
    expectPage(exportPage(r), path_, "ungrouped.html");
}

// A description the table holds only approximately (another client wrote
// characters Windows-1252 lacks) goes to the page whole, escaped as any
// cell, as the grid shows it; the row being modified shows it until
// another text is typed.
TEST_F(HtmlExport, writesTheWholeTextOfADescriptionTheTableHoldsOnlyApproximately)
{
    LentTexts lent;
    SmallRegister r;
    r.table.setOriginalTexts(&lent);
    const std::string wholes[] = {"Ωmega 😀 中文", "a  <Ω> & b"};
    const char* const days[] = {"01/06/2005", "02/06/2005"};
    for (std::size_t i = 0; i < 2; ++i) {
        r.add({days[i], utf8ToCp1252(wholes[i]).c_str(), "1", " "});
        lent.texts[r.table.currentRow()] = wholes[i];
    }
    r.add({"03/06/2005", "Luce", "2", " "});
    r.table.first();
    const std::string page = exportPage(r);
    EXPECT_NE(page.find("<td>&#937;mega &#128512; &#20013;&#25991;<td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>a &nbsp;&lt;&#937;&gt; &amp; b<td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>Luce<td>"), std::string::npos) << page;
    const std::string shown[] = {wholes[0], wholes[1], "Luce"};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(r.view.cellTextUtf8(r.table.rowAt(i), Descr), shown[i]);

    // The row being modified shows the whole text until another is typed.
    r.table.first();
    r.table.edit();
    EXPECT_EQ(r.view.cellTextUtf8(r.table.rowAt(0), Descr), wholes[0]);
    r.table.field(Descr).setAsString("Omega");
    EXPECT_EQ(r.view.cellTextUtf8(r.table.rowAt(0), Descr), "Omega");
    r.table.cancel();
}

TEST_F(HtmlExport, expandsCollapsedGroupsOfTwoLevelsAndListsEveryRow)
{
    SmallRegister r;
    r.addFiveRows();
    r.view.groupBy(S, 0);
    r.view.groupBy(DScad, 1);
    r.view.collapseAll();
    ASSERT_EQ(r.view.lineCount(), 4u);  // two group rows, two group footers

    expectPage(exportPage(r), path_, "two_levels.html");

    // The groups stay expanded on screen.
    for (std::size_t i = 0; i < r.view.lineCount(); ++i) {
        const Line l = r.view.line(i);
        if (l.kind == LineKind::Group) {
            EXPECT_TRUE(r.view.expanded(l)) << r.view.groupText(l);
        }
    }
}

TEST_F(HtmlExport, writesHeaderAndFooterOnlyWhenTheFilterKeepsNoRow)
{
    SmallRegister r;
    r.addFiveRows();
    r.view.setFilter([](const MemTable&, RowId) { return false; });
    expectPage(exportPage(r), path_, "filter_keeps_none.html");
}

TEST_F(HtmlExport, exportsOnlyTheRowsTheFilterLetsThrough)
{
    SmallRegister r;
    r.addFiveRows();
    r.view.setFilter([](const MemTable& t, RowId row) { return t.textValue(row, 3) == "S"; });
    const std::string page = exportPage(r);
    EXPECT_NE(page.find(">Telefono<"), std::string::npos);
    EXPECT_NE(page.find(">Acqua<"), std::string::npos);
    EXPECT_EQ(page.find(">Luce<"), std::string::npos);
    EXPECT_EQ(page.find(">Gas<"), std::string::npos);
    EXPECT_NE(page.find(">142,25<"), std::string::npos);  // the footer sums the shown rows only
}

TEST_F(HtmlExport, replacesTheFileOfTheExportBefore)
{
    SmallRegister r;
    r.addFiveRows();
    const std::string first = exportPage(r);
    r.view.setFilter([](const MemTable&, RowId) { return false; });
    const std::string second = exportPage(r);
    EXPECT_NE(first, second);
    EXPECT_EQ(readBytes(path_), second);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// The page lies in the program folder, which others may write: it is the
// user's alone, and a name turned meanwhile into a link to one of the
// user's files is not written through.
TEST_F(HtmlExport, writesThePageForTheUserAloneAndNeverOverWhatWasPutInItsPlace)
{
    SmallRegister r;
    r.addFiveRows();
    const mode_t savedMask = ::umask(022);
    exportPage(r);
    struct stat st{};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string mine = (folder_ / "mine.txt").string();
    writeBytes(mine, "mio");
    fs::remove(path_);
    fs::create_symlink(mine, path_);
    try {
        output::exportGridHtml(r.view, r.looks, path_);
        ADD_FAILURE() << "written through the link";
    } catch (const platform::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Il file \"" + path_ + "\" è stato sostituito da un altro file dopo che il "
                                         "programma lo ha letto o scritto: non viene sovrascritto");
    }
    EXPECT_EQ(readBytes(mine), "mio");
    EXPECT_TRUE(fs::is_symlink(path_));

    // Once the name leads nowhere, the next export makes the page anew.
    fs::remove(path_);
    EXPECT_NE(exportPage(r), "");
    EXPECT_FALSE(fs::is_symlink(path_));
    ::umask(savedMask);
}

TEST_F(HtmlExport, reportsTheFileAndLeavesTheOldOneWhenItCannotBeWritten)
{
    SmallRegister r;
    r.addFiveRows();
    struct Case {
        const char* label;
        fs::path target;
        const char* reason;
    };
    fs::create_directories(folder_ / "ScadLst.html");
    const Case cases[] = {
        {"a folder in the way", folder_ / "ScadLst.html", "Is a directory"},
        {"no such program folder", folder_ / "gone" / "ScadLst.html", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            output::exportGridHtml(r.view, r.looks, c.target.string());
            ADD_FAILURE() << "no error";
        } catch (const platform::Error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + c.target.string() + "\". " + c.reason);
        }
    }
    EXPECT_TRUE(fs::is_directory(folder_ / "ScadLst.html"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// What stands at the page's name and must not be replaced: the export
// stops with the reason and leaves it exactly as it was (a device stays a
// device, a link stays a link to what it named).
TEST_F(HtmlExport, leavesAReadOnlyPageOrWhatIsNoFileAsItWas)
{
    SmallRegister r;
    r.addFiveRows();
    const std::string scratch = (folder_ / "scratch").string();
    fs::create_directories(scratch);
    // A null device of our own when we may make one; as a plain user the
    // machine's own is safe, nothing of ours can replace it.
    std::string device = scratch + "/null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) device = "/dev/null";
    const struct {
        const char* label;
        std::function<void()> make;
        std::string message;
    } cases[] = {
        {"read-only page", [&] { writeBytes(path_, "old page"); ::chmod(path_.c_str(), 0444); },
         "Cannot create file \"" + path_ + "\". Permission denied"},
        {"link to a character device", [&] { fs::create_symlink(device, path_); },
         "Il file \"" + path_ + "\" è un collegamento a \"" + device
             + "\", che è un dispositivo a caratteri: non viene sovrascritto"},
        {"FIFO", [&] { ::mkfifo(path_.c_str(), 0644); },
         "Il file \"" + path_ + "\" è una FIFO (pipe con nome): non viene sovrascritto"},
        {"link to nothing", [&] { fs::create_symlink(scratch + "/gone.html", path_); },
         "Il file \"" + path_ + "\" è un collegamento a \"" + scratch + "/gone.html\", che non esiste: non viene "
         "sovrascritto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(path_);
        c.make();
        struct stat before{};
        ::lstat(path_.c_str(), &before);
        try {
            output::exportGridHtml(r.view, r.looks, path_);
            ADD_FAILURE() << "no error";
        } catch (const platform::Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        struct stat after{};
        ASSERT_EQ(::lstat(path_.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        if (S_ISREG(before.st_mode)) {
            EXPECT_EQ(readBytes(path_), "old page");
        }
        EXPECT_FALSE(fs::exists(scratch + "/gone.html"));
        // Nothing but the page and the scratch folder: no temporary left.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
    }
    struct stat dev{};
    ASSERT_EQ(::stat(device.c_str(), &dev), 0);
    EXPECT_TRUE(S_ISCHR(dev.st_mode)) << "the device is still a device";
}

TEST_F(HtmlExport, leavesTheOldFileWhenWritingStopsHalfWay)
{
    {
        writeBytes(path_, "old page");
    }
    try {
        platform::ReplacingFile file(path_);
        file.write("<!DOCTYPE html>\n<html>");
        throw platform::Error("stopped");  // before commit: the new page is dropped
    } catch (const platform::Error&) {
    }
    EXPECT_EQ(readBytes(path_), "old page");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

} // namespace
