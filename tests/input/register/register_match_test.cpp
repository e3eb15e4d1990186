// The import against the register: an entry already there (same
// description, number, document date, due date and amount on its side) is
// not entered again, also after the register has gone through its file.
#include "input/register/register_match.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/data_file.h"
#include "data/scad_fields.h"
#include "platform/regional/regional_settings.h"

namespace {

using platform::makeDate;
using scad::invoice::CheckAgainstRegister;
using scad::invoice::PlannedEntry;

// One of two 610.1 instalments of a 1220 invoice. 610.1 is not exact in binary; the description
// has accented letters to test the register's character set; the source names an archive member.
PlannedEntry instalment()
{
    PlannedEntry e;
    e.dueDate = makeDate(2026, 2, 15);
    e.description = "Società Caffè Müller S.r.l. - bonifico";
    e.documentNumber = "12/2026";
    e.documentDate = makeDate(2026, 1, 15);
    e.documentTotal = 1220;
    e.amount = 610.1;
    e.attivo = true;
    e.otherPartyId = "IT09876543210";
    e.source = "fatture.zip:IT01234567890_00012.xml n. 12/2026";
    return e;
}

class RegisterMatch : public ::testing::Test {
protected:
    // Each test starts with an empty, opened schedule table, with Italian regional settings made
    // current first.
    RegisterMatch() : table(scad::scheduleFields())
    {
        platform::setCurrentRegional(platform::RegionalSettings::italian());
        scad::setUpScheduleTable(table);
        table.open();
    }
    platform::MemTable table;
};

// One entry is entered, then each variant is checked alone against it. A changed source still
// matches, so the file an entry came from is not part of its identity. A change of 610.11 against
// 610.1 is one cent and must not match.
TEST_F(RegisterMatch, anEntryDiffersByAnyOfItsFiveFieldsOrItsSideAndIsOtherwiseThere)
{
    scad::invoice::EnterPlannedEntry(table, instalment());
    struct Case {
        const char* what;
        void (*change)(PlannedEntry&);
        bool present;
    };
    const Case cases[] = {
        {"the same entry", [](PlannedEntry&) {}, true},
        {"the same amount as a sum that is not exact in binary", [](PlannedEntry& e) { e.amount = 610.0 + 0.1; }, true},
        {"another file holding it", [](PlannedEntry& e) { e.source = "altro.xml.p7m n. 12/2026"; }, true},
        {"another due date", [](PlannedEntry& e) { e.dueDate += 30; }, false},
        {"another amount", [](PlannedEntry& e) { e.amount = 610.11; }, false},
        {"another number", [](PlannedEntry& e) { e.documentNumber = "13/2026"; }, false},
        {"another document date", [](PlannedEntry& e) { e.documentDate += 1; }, false},
        {"another party", [](PlannedEntry& e) { e.description = "Bianchi S.p.A. - bonifico"; }, false},
        {"the other side", [](PlannedEntry& e) { e.attivo = false; }, false},
    };
    for (const Case& c : cases) {
        PlannedEntry e = instalment();
        c.change(e);
        const auto check = CheckAgainstRegister({e}, table);
        EXPECT_EQ(check.alreadyPresent.size(), c.present ? 1u : 0u) << c.what;
        EXPECT_EQ(check.toEnter.size(), c.present ? 0u : 1u) << c.what;
    }
}

// The table is empty here: the third entry is caught as a copy of the first within the same
// import. toEnter keeps input order, so the second planned entry is at index 1.
TEST_F(RegisterMatch, theSameEntryTwiceInOneImportIsEnteredOnce)
{
    PlannedEntry second = instalment();
    second.dueDate += 28;
    const auto check = CheckAgainstRegister({instalment(), second, instalment()}, table);
    ASSERT_EQ(check.toEnter.size(), 2u);
    EXPECT_EQ(check.toEnter[1].dueDate, second.dueDate);
    EXPECT_EQ(check.alreadyPresent.size(), 1u);
}

TEST_F(RegisterMatch, whatWasEnteredAndWrittenToTheFileIsFoundThereAtTheNextImport)
{
    PlannedEntry passive = instalment();
    passive.attivo = false;
    passive.toCheck = true;
    passive.description = "Fornitore con un nome lungo che supera di molto i settantacinque caratteri del campo";
    passive.documentNumber = "FT-2026-000000000000123";  // longer than the field's 20
    for (const PlannedEntry& e : {instalment(), passive}) scad::invoice::EnterPlannedEntry(table, e);

    // The process id keeps concurrent runs from sharing the folder.
    const std::string dir = std::filesystem::temp_directory_path() / ("register_match_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/Scaddata.dat";
    ASSERT_TRUE(SaveDataFile(table, path).ok());
    platform::MemTable reread(scad::scheduleFields());
    scad::setUpScheduleTable(reread);
    reread.open();
    ASSERT_TRUE(LoadDataFile(reread, path).ok());
    std::filesystem::remove_all(dir);

    // Both match after the round trip, although the stored description and number were cut to
    // their field lengths and re-encoded. Matching must therefore compare against values as the
    // register holds them.
    const auto check = CheckAgainstRegister({instalment(), passive}, reread);
    EXPECT_EQ(check.toEnter.size(), 0u);
    EXPECT_EQ(check.alreadyPresent.size(), 2u);
    // The entry as the register holds it: unsettled, on its side, the
    // description in the register's character set.
    platform::RowId row = reread.rowAt(0);
    // Row order after reloading is not assumed: the row numbered 12/2026 is picked, and the other
    // row is the passive one.
    if (reread.textValue(row, scad::kNDocumento) != "12/2026") row = reread.rowAt(1);
    // "FT-2026-" is 8 characters; 12 zeros bring it to the field's 20.
    EXPECT_EQ(reread.textValue(reread.rowAt(0) == row ? reread.rowAt(1) : reread.rowAt(0), scad::kNDocumento),
              "FT-2026-000000000000") << "the number cut to the field's 20 characters";
    EXPECT_EQ(reread.textValue(row, scad::kTInserimento), " ");
    EXPECT_EQ(reread.textValue(row, scad::kDescrizione), "Societ\xE0 Caff\xE8 M\xFCller S.r.l. - bonifico");
    // The amount lands in the column of its side only, the other column reading zero; the invoice
    // total is kept beside it.
    EXPECT_DOUBLE_EQ(reread.amountValue(row, scad::kImportoAttivo), 610.1);
    EXPECT_DOUBLE_EQ(reread.amountValue(row, scad::kImportoPassivo), 0);
    EXPECT_DOUBLE_EQ(reread.amountValue(row, scad::kTDocumento), 1220);
    EXPECT_EQ(reread.dateValue(row, scad::kDataDocumento), makeDate(2026, 1, 15));
}

} // namespace
