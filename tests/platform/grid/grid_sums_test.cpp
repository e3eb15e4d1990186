// The sums a grid shows after sequences of ordinary steps, checked against
// a plain count of the table after every step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid_sums_check.h"
#include "grid_test_table.h"
#include "platform/grid/filter_dropdown.h"
#include "platform/grid/filter_predicate.h"
#include "platform/grid/filter_state.h"

namespace gridtest {
namespace {

// Nineteen rows due 17/12 to 29/12/2026, added in due-date order as a
// register is read.
struct December : Register {
    std::vector<RowId> rows;
    December()
    {
        const char* data[][4] = {
            {"17/12/2026", "Affitto", "1000", ""},        {"17/12/2026", "Luce", "", "80,5"},
            {"18/12/2026", "Fattura Rossi", "200,5", ""},  {"19/12/2026", "Gas", "", "45,2"},
            {"20/12/2026", "Telefono", "", "39,9"},        {"20/12/2026", "Fattura Bianchi", "1500", ""},
            {"21/12/2026", "Affitto", "", "700"},          {"21/12/2026", "Luce", "", "70"},
            {"22/12/2026", "Stipendio", "", "1800"},       {"23/12/2026", "Fattura Verdi", "350", ""},
            {"24/12/2026", "Luce", "", "95,3"},            {"24/12/2026", "Rata mutuo", "", "650"},
            {"24/12/2026", "Fattura Neri", "420", ""},     {"25/12/2026", "Gas", "", "55"},
            {"25/12/2026", "Telefono", "", "40"},          {"26/12/2026", "Premio", "1000", ""},
            {"27/12/2026", "Assicurazione", "", "310"},    {"28/12/2026", "Fattura Gialli", "800", ""},
            {"29/12/2026", "Fattura Blu", "275", ""},
        };
        for (const auto& d : data) {
            table.append();
            table.field(kDScadenza).setAsString(d[0]);
            table.field(kDescrizione).setAsString(d[1]);
            table.field(kAttivo).setAsString(*d[2] ? d[2] : "0");
            table.field(kPassivo).setAsString(*d[3] ? d[3] : "0");
            table.field(kSaldo).setAsAmount(table.field(kAttivo).asAmount() - table.field(kPassivo).asAmount());
            table.field(kSettled).setAsString(" ");
            table.post();
            rows.push_back(table.currentRow());
        }
    }
};

std::size_t lineOfGroup(const GridView& view, const std::string& text)
{
    for (std::size_t i = 0; i < view.lineCount(); ++i)
        if (view.line(i).kind == LineKind::Group && view.groupText(view.line(i)) == text) return i;
    return kNoPosition;
}

// The steps of a day's work that once left the sums without the rows
// stored before a modified one: a filter chosen and removed between
// deletes and a modify, grouped by due date. Each description of the
// drop-down is the chosen value once.
TEST(GridSums, agreeWithTheRowsThroughFilterChangesBetweenDeletesAndAModify)
{
    const std::vector<std::string> values = [] {
        December reg;
        GridView view(reg.source, columns());
        FilterState state(view);
        ColumnDropDown dropDown(state, Descr);
        std::vector<std::string> out;
        for (std::size_t i = 0; i < dropDown.count(); ++i)
            if (dropDown.kind(i) == ColumnDropDown::Kind::Value) out.push_back(dropDown.text(i));
        return out;
    }();
    ASSERT_FALSE(values.empty());
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        December reg;
        GridView view(reg.source, columns());
        FilterState state(view);
        auto chooseAndRemove = [&] {
            ColumnDropDown dropDown(state, Descr);
            for (std::size_t i = 0; i < dropDown.count(); ++i)
                if (dropDown.kind(i) == ColumnDropDown::Kind::Value && dropDown.text(i) == value) dropDown.choose(i);
            ASSERT_EQ(sumDifferences(view, view.filter()), "");
            state.clear();
            ASSERT_EQ(sumDifferences(view, {}), "");
        };
        chooseAndRemove();
        view.groupBy(DScad, 0);
        chooseAndRemove();
        view.focusLine(lineOfGroup(view, "D.Scad. : 29/12/2026"));
        view.deleteFocused();
        ASSERT_EQ(sumDifferences(view, {}), "");
        chooseAndRemove();
        const std::size_t group = lineOfGroup(view, "D.Scad. : 24/12/2026");
        view.setExpanded(group, true);
        view.focusLine(group + 1);
        reg.table.edit();  // "Modifica", then "Conferma" with nothing changed
        reg.table.post();
        ASSERT_EQ(sumDifferences(view, {}), "");
        view.focusLine(lineOfGroup(view, "D.Scad. : 28/12/2026"));
        view.deleteFocused();
        ASSERT_EQ(sumDifferences(view, {}), "");
        chooseAndRemove();
        EXPECT_EQ(view.footerText(Attivo), "4470,50");
    }
}

} // namespace
} // namespace gridtest
