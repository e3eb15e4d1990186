/*
 * Checks the field layout that scad gives the schedule table, and how a MemTable set up with it
 * behaves. The tests cover names, types and widths by index, rows kept in due-date order and found
 * by their NumScad key, and new rows filled in from the clock. InsertDefaults sets Italian
 * regional settings and pins the local time in its constructor. It unpins the time in its
 * destructor, so a new row's values are fixed for these tests.
 */
#include "data/scad_fields.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/regional/regional_settings.h"

namespace {

using platform::FieldType;
using ::testing::ElementsAre;

TEST(ScheduleFields, areTheTenStoredFieldsInTableOrder)
{
    const auto fields = scad::scheduleFields();
    // The index constants such as kDScadenza must match this order, since every field below is
    // fetched by them.
    ASSERT_EQ(fields.size(), static_cast<std::size_t>(scad::kFieldCount));
    std::vector<std::string> names;
    for (const auto& f : fields) names.push_back(f.name);
    EXPECT_THAT(names, ElementsAre("d_scadenza", "descrizione", "data_documento", "n_documento", "t_documento",
                                   "importo_attivo", "importo_passivo", "saldo", "t_inserimento", "NumScad"));
    EXPECT_EQ(fields[scad::kDScadenza].type, FieldType::Date);
    EXPECT_EQ(fields[scad::kDataDocumento].type, FieldType::Date);
    EXPECT_EQ(fields[scad::kDescrizione].width, 75);
    EXPECT_EQ(fields[scad::kNDocumento].width, 20);
    EXPECT_EQ(fields[scad::kTInserimento].width, 20);
    EXPECT_EQ(fields[scad::kNumScad].width, 20);
    for (int f : {scad::kTDocumento, scad::kImportoAttivo, scad::kImportoPassivo, scad::kSaldo})
        EXPECT_EQ(fields[static_cast<std::size_t>(f)].type, FieldType::Amount);
}

TEST(ScheduleTable, keepsRowsByDueDateFindsThemByKeyAndLeavesNewRowsEmpty)
{
    platform::MemTable table(scad::scheduleFields());
    scad::setUpScheduleTable(table);
    table.open();
    // Posted with days 9, 1, 5, so reading back k1, k5, k9 shows the rows are kept by d_scadenza,
    // not by the order of posting.
    for (const auto& [day, key] : {std::pair{9, "k9"}, {1, "k1"}, {5, "k5"}}) {
        table.append();
        // Without insert defaults a new row's key starts null.
        EXPECT_TRUE(table.field(scad::kNumScad).isNull());
        table.field(scad::kDScadenza).setAsDate(platform::makeDate(2030, 1, day));
        table.field(scad::kNumScad).setAsString(key);
        table.post();
    }
    std::vector<std::string> keys;
    for (std::size_t p = 0; p < table.recordCount(); ++p)
        keys.emplace_back(table.textValue(table.rowAt(p), scad::kNumScad));
    EXPECT_THAT(keys, ElementsAre("k1", "k5", "k9"));
    ASSERT_EQ(table.locateKey("k5").size(), 1u);
    // Position 1 in due-date order is the day-5 row.
    EXPECT_EQ(table.locateKey("k5")[0], table.rowAt(1));
}

class InsertDefaults : public ::testing::Test {
protected:
    InsertDefaults() : table(scad::scheduleFields())
    {
        platform::setCurrentRegional(platform::RegionalSettings::italian());
        platform::pinLocalNow(platform::LocalDateTime{2026, 3, 5, 9, 4, 7});
        scad::setUpScheduleTable(table, scad::NewRows::WithInsertDefaults);
        table.open();
    }
    ~InsertDefaults() override { platform::pinLocalNow(std::nullopt); }

    platform::MemTable table;
};

TEST_F(InsertDefaults, aNewRowStartsDueTodayWithZeroAmountsAndAKeyOfTheSecond)
{
    table.append();
    std::vector<std::string> shown;
    for (int f = 0; f < scad::kFieldCount; ++f) shown.push_back(table.field(f).displayText());
    // Traced from the pinned 2026-03-05 09:04:07: the due date is today, 05/03/2026, and the key
    // is yymmddhhmmss, 260305090407. Amounts show Italian "0,00", data_documento is 01/01/1900,
    // t_inserimento is one space, and saldo shows nothing.
    EXPECT_THAT(shown, ElementsAre("05/03/2026", "", "01/01/1900", "", "0,00", "0,00", "0,00", "", " ",
                                   "260305090407"));
    // descrizione shows empty but holds an empty text, unlike saldo, which is null.
    EXPECT_FALSE(table.field(scad::kDescrizione).isNull());
    EXPECT_TRUE(table.field(scad::kSaldo).isNull());
    // The defaults alone mark the row as modified before the test sets any field.
    EXPECT_TRUE(table.modified());
}

TEST_F(InsertDefaults, rowsAddedInTheSameSecondShareTheirKeyAndBothStay)
{
    table.append();
    table.post();
    table.append();
    table.post();
    ASSERT_EQ(table.recordCount(), 2u);
    EXPECT_EQ(table.textValue(table.rowAt(0), scad::kNumScad), table.textValue(table.rowAt(1), scad::kNumScad));
    // Keys are not unique: both rows of the same second are found.
    EXPECT_EQ(table.locateKey("260305090407").size(), 2u);
    // Pinning a new time changes the next row's key, 23:59:59 giving 260305235959.
    platform::pinLocalNow(platform::LocalDateTime{2026, 3, 5, 23, 59, 59});
    table.append();
    EXPECT_EQ(table.field(scad::kNumScad).asString(), "260305235959");
}

} // namespace
