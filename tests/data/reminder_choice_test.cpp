/*
 * These tests check how reminders are chosen from a register file. registerOf builds the file text
 * as tab-separated cells on CR LF lines, the fixture writes it to a temporary Scaddata.dat, and
 * RemindersOfFile reads it for a given day and number of days ahead. The result comes as overdue
 * and coming sums of count, amount to collect and amount to pay, plus a fault for unreadable or
 * damaged files. Other tests cover how ReminderText words those results in the Italian regional
 * form, how amounts are grouped, and how ISO days are parsed and written.
 */
#include "data/reminder_choice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/regional/regional_settings.h"
#include "without_root_powers.h"

namespace {

namespace fs = std::filesystem;
using platform::makeDate;
using scad::ReminderSum;
using scad::Reminders;

// These are the ten column names, tab separated, ending in CR LF like every row below.
const std::string kHeader =
    "d_scadenza\tdescrizione\tdata_documento\tn_documento\tt_documento\timporto_attivo\t"
    "importo_passivo\tsaldo\tt_inserimento\tNumScad\r\n";

// A register's file from rows written "due date|flag|attivo|passivo"
// (an empty part: an empty cell), as the program writes them.
std::string registerOf(const std::vector<std::string>& rows)
{
    std::string text = kHeader;
    for (const std::string& row : rows) {
        std::vector<std::string> parts;
        std::stringstream in(row);
        for (std::string part; std::getline(in, part, '|');) parts.push_back(part);
        // Missing parts are padded with empty strings, so a row with fewer than four parts still
        // fills every cell. Empty parts between bars are kept by getline, e.g.
        // "01/03/2026||0,00|10,00" gives an empty flag.
        parts.resize(4);
        // The parts land in cells 1, 9, 6 and 7 (due date, flag, attivo, passivo). The remaining
        // cells are fixed filler.
        text += parts[0] + "\tvoce\t01/01/1900\t\t0,00\t" + parts[2] + "\t" + parts[3] + "\t\t" + parts[1]
            + "\t260101120000\r\n";
    }
    return text;
}

class ReminderChoiceTest : public ::testing::Test {
protected:
    ReminderChoiceTest()
    {
        // Italian settings make amounts such as "10,00" read with a comma as the decimal mark.
        platform::setCurrentRegional(platform::RegionalSettings::italian());
        char tmpl[] = "/tmp/reminder_choice_test.XXXXXX";
        dir = ::mkdtemp(tmpl);
        path = dir + "/Scaddata.dat";
    }
    ~ReminderChoiceTest() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Binary mode writes the CR LF bytes unchanged.
    void write(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }

    std::string dir, path;
};

// Today is Sunday 15 March 2026 throughout.
const platform::Date kToday = makeDate(2026, 3, 15);

struct ChoiceCase {
    const char* what;
    std::vector<std::string> rows;
    int days;
    ReminderSum overdue;
    ReminderSum coming;
    // Only the year-end case overrides today.
    platform::Date today = kToday;
};

TEST_F(ReminderChoiceTest, ChoosesPendingEntriesOverdueOrDueWithinTheDaysAhead)
{
    // Tracing "sums over several entries": the pending 10/03 and 12/03 entries are overdue with
    // 1000 + 234 to pay, and 13/03 is settled and left out. Coming are 16/03, 18/03 and 21/03,
    // giving count 3, 200 + 300 to collect and 80 to pay; 21/03 counts although both its amounts
    // are zero. 30/03 lies past 22/03.
    const ChoiceCase cases[] = {
        {"an empty register", {}, 7, {}, {}},
        {"due yesterday: overdue", {"14/03/2026| |0,00|100,00"}, 7, {1, 0, 100}, {}},
        {"due today: not overdue, due within the days", {"15/03/2026| |50,00|0,00"}, 7, {}, {1, 50, 0}},
        {"the last day ahead is included", {"22/03/2026| |0,00|80,00"}, 7, {}, {1, 0, 80}},
        {"the day after it is not", {"23/03/2026| |0,00|80,00"}, 7, {}, {}},
        {"no days ahead: today only", {"15/03/2026| |1,00|0,00", "16/03/2026| |2,00|0,00"}, 0, {}, {1, 1, 0}},
        {"settled entries are left out, overdue or not",
         {"01/03/2026|S|0,00|10,00", "16/03/2026|S|0,00|10,00"}, 7, {}, {}},
        {"an empty flag and a blank one are pending",
         {"01/03/2026||0,00|10,00", "02/03/2026| |0,00|5,00"}, 7, {2, 0, 15}, {}},
        {"a flag other than S is pending", {"01/03/2026|N|0,00|10,00"}, 7, {1, 0, 10}, {}},
        {"an entry without a due date is never named", {"| |0,00|10,00"}, 7, {}, {}},
        {"long overdue counts as overdue", {"31/12/1999| |3,00|4,00"}, 7, {1, 3, 4}, {}},
        {"both amounts of one entry, counted once", {"20/03/2026| |500,00|80,00"}, 7, {}, {1, 500, 80}},
        {"sums over several entries",
         {"10/03/2026| |0,00|1000,00", "12/03/2026| |0,00|234,00", "13/03/2026|S|0,00|9,00",
          "16/03/2026| |200,00|0,00", "18/03/2026| |300,00|80,00", "21/03/2026| |0,00|0,00",
          "30/03/2026| |7,00|7,00"},
         7, {2, 0, 1234}, {3, 500, 80}},
        {"across the end of a year", {"31/12/2026| |1,00|0,00", "01/01/2027| |2,00|0,00"}, 1, {}, {2, 3, 0},
         makeDate(2026, 12, 31)},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        write(registerOf(c.rows));
        const Reminders r = scad::RemindersOfFile(path, c.today, c.days);
        EXPECT_FALSE(r.fault.has_value());
        EXPECT_EQ(r.overdue, c.overdue);
        EXPECT_EQ(r.coming, c.coming);
        // For a fault-free read, worthTelling is true exactly when some entry is named.
        EXPECT_EQ(r.worthTelling(), c.overdue.count + c.coming.count > 0);
    }
}

TEST_F(ReminderChoiceTest, NoFileIsAnEmptyRegister)
{
    const Reminders r = scad::RemindersOfFile(path, kToday, 7);
    EXPECT_FALSE(r.fault.has_value());
    EXPECT_FALSE(r.worthTelling());
    // lastDay is today plus the days ahead: 15 March + 7 = 22 March.
    EXPECT_EQ(r.lastDay(), makeDate(2026, 3, 22));
}

TEST_F(ReminderChoiceTest, ADamagedRegisterIsToldWithWhatWasReadBeforeTheFault)
{
    // The second row's amount is no number: the first row is read, the rest is not.
    write(registerOf({"01/03/2026| |0,00|10,00", "02/03/2026| |0,00|dieci", "03/03/2026| |0,00|5,00"}));
    const Reminders r = scad::RemindersOfFile(path, kToday, 7);
    ASSERT_TRUE(r.fault.has_value());
    EXPECT_EQ(r.fault->line, 3);
    EXPECT_EQ(r.overdue, (ReminderSum{1, 0, 10}));
    EXPECT_TRUE(r.worthTelling());
    const std::string text = scad::ReminderText(r);
    // The first line still reports the sum of what was read before the fault.
    EXPECT_EQ(text.substr(0, text.find('\n')), "1 scaduta: da pagare 10,00");
    EXPECT_NE(text.find("\nIl registro delle scadenze \"" + path + "\" è danneggiato alla riga 3 ("), std::string::npos)
        << text;
    EXPECT_NE(text.find("le righe seguenti non sono state controllate."), std::string::npos) << text;
}

TEST_F(ReminderChoiceTest, ARegisterThatCannotBeReadIsToldNeverSilent)
{
    struct Unreadable {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    const Unreadable cases[] = {
        {"a folder in its place", [](const std::string& p) { fs::create_directory(p); }},
        {"a FIFO in its place", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }},
        {"a link to nothing", [](const std::string& p) { fs::create_symlink("/nonexistent/nowhere", p); }},
        {"saved as UTF-16", [](const std::string& p) { std::ofstream(p, std::ios::binary) << "\xFF\xFE" "d\0_\0"; }},
    };
    for (const Unreadable& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // The path is cleared first because an earlier case may have left a folder, FIFO or link
        // there.
        fs::remove_all(path, ec);
        c.make(path);
        const Reminders r = scad::RemindersOfFile(path, kToday, 7);
        ASSERT_TRUE(r.fault.has_value());
        EXPECT_TRUE(r.worthTelling());
        // A fault alone is worth telling even when no entry is due.
        EXPECT_FALSE(r.anyDue());
        EXPECT_NE(scad::ReminderText(r).find("Il registro delle scadenze"), std::string::npos);
    }
}

TEST_F(ReminderChoiceTest, AFileWithoutReadPermissionIsTold)
{
    write(registerOf({"01/03/2026| |0,00|10,00"}));
    ::chmod(path.c_str(), 0);
    WithoutRootPowers plain;
    const Reminders r = scad::RemindersOfFile(path, kToday, 7);
    ASSERT_TRUE(r.fault.has_value());
    EXPECT_EQ(r.fault->fault, platform::FileFault::Open);
    EXPECT_NE(scad::ReminderText(r).find("non può essere letto"), std::string::npos);
}

TEST_F(ReminderChoiceTest, ReadingLeavesTheFolderAsItWas)
{
    const std::string bytes = registerOf({"01/03/2026| |0,00|10,00"});
    write(bytes);
    struct stat before{}, after{};
    ::stat(path.c_str(), &before);
    const Reminders r = scad::RemindersOfFile(path, kToday, 7);
    ::stat(path.c_str(), &after);
    // The same modification time and inode show the file was neither rewritten nor replaced. The
    // folder listing shows no extra file was left behind.
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(r.overdue.count, 1);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Scaddata.dat"});
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

TEST(ReminderTextTest, CountsAndSumsInTheRegionalForm)
{
    platform::setCurrentRegional(platform::RegionalSettings::italian());
    struct TextCase {
        ReminderSum overdue, coming;
        int days;
        const char* text;
    };
    // Days 0 reads "in scadenza oggi", and days 1 uses the singular "giorno". A zero amount is
    // left out, so {1, 0, 0} gives just "1 scaduta". Amounts are rounded, e.g. 1234567.891 becomes
    // 1.234.567,89. Both parts are joined by " · ", and nothing due gives "".
    const TextCase cases[] = {
        {{2, 0, 1234}, {3, 500, 80}, 7,
         "2 scadute: da pagare 1.234,00 \u00B7 3 entro 7 giorni: da incassare 500,00, da pagare 80,00"},
        {{1, 10, 0}, {}, 7, "1 scaduta: da incassare 10,00"},
        {{}, {1, 0, 0.5}, 1, "1 entro 1 giorno: da pagare 0,50"},
        {{}, {4, 1234567.891, 0}, 0, "4 in scadenza oggi: da incassare 1.234.567,89"},
        {{1, 0, 0}, {}, 7, "1 scaduta"},
        {{}, {}, 7, ""},
    };
    for (const TextCase& c : cases) {
        Reminders r;
        r.daysAhead = c.days;
        r.overdue = c.overdue;
        r.coming = c.coming;
        EXPECT_EQ(scad::ReminderText(r), c.text);
    }
    Reminders american;
    american.daysAhead = 7;
    american.coming = {1, 1234.5, 0};
    // With settings passed explicitly and '.' as the decimal mark, thousands are grouped with ',',
    // giving 1,234.50.
    EXPECT_EQ(scad::ReminderText(american, {platform::DateOrder::MonthDayYear, '/', '.'}),
              "1 entro 7 giorni: da incassare 1,234.50");
}

TEST(ReminderTextTest, GroupsThousandsAsTheProgramShowsAmounts)
{
    const platform::RegionalSettings it = platform::RegionalSettings::italian();
    EXPECT_EQ(platform::formatGroupedAmount(0, it), "0,00");
    // Grouping follows rounding: 999.999 first becomes 1000,00 and then gets a separator. The
    // minus sign goes before the first group.
    EXPECT_EQ(platform::formatGroupedAmount(999.999, it), "1.000,00");
    EXPECT_EQ(platform::formatGroupedAmount(-1234.5, it), "-1.234,50");
    EXPECT_EQ(platform::formatGroupedAmount(-123.4, it), "-123,40");
    EXPECT_EQ(platform::formatGroupedAmount(999999999999.99, it), "999.999.999.999,99");
}

TEST(ReminderDayTest, ReadsAndWritesTheCommandLineForm)
{
    EXPECT_EQ(scad::ParseIsoDay("2026-03-22"), makeDate(2026, 3, 22));
    EXPECT_EQ(scad::IsoDay(makeDate(2026, 3, 22)), "2026-03-22");
    EXPECT_EQ(scad::ParseIsoDay("2028-02-29"), makeDate(2028, 2, 29));
    // Only zero-padded YYYY-MM-DD naming a real day is accepted. Invalid days, month 13, other
    // orders, spaces, signs and trailing characters are refused, while 29 February 2028 passes
    // because 2028 is a leap year.
    for (const char* wrong : {"", "2026-02-30", "2026-3-22", "22/03/2026", "2026-03-22x", "2026- 3-22", "+026-03-22",
                              "2026-13-01"})
        EXPECT_FALSE(scad::ParseIsoDay(wrong).has_value()) << wrong;
}

} // namespace
