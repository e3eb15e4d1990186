#pragma once
// A small register and a shorthand for filter trees, for the filter tests.
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid_test_table.h"
#include "platform/grid/filter_tree.h"
#include "platform/grid/grid_texts.h"
#include "ui/texts/interface_texts.h"
#include "ui/texts/grid_texts_italian.h"

namespace filtertest {

using namespace gridtest;

// Conditions with values typed as a user types them (Italian forms);
// nullptr is a missing value.
inline FilterNode cond(int column, FilterOperator op, std::initializer_list<const char*> values = {})
{
    const FieldType type = column == DScad || column == DDoc ? FieldType::Date
                         : column == Descr || column == NDoc || column == S ? FieldType::Text
                                                                             : FieldType::Amount;
    FilterNode n = FilterNode::makeCondition(column, op);
    for (const char* v : values) n.values.push_back(v ? *parseValue(v, type, RegionalSettings::italian()) : FilterValue{});
    return n;
}

inline FilterNode group(BoolOperator op, std::initializer_list<FilterNode> children)
{
    FilterNode g = FilterNode::makeGroup(op);
    g.children = children;
    return g;
}

// Six rows in due-date order; today is pinned to Friday 11/12/2026.
// Row 3's description is an empty text (a value), row 2 and row 5 have no settled flag.
struct FilterRegister : Register {
    std::vector<RowId> rows;

    FilterRegister()
    {
        pinLocalNow(LocalDateTime{2026, 12, 11, 10, 0, 0});
        rows.push_back(add({"30/11/2026", "Affitto", "15/11/2026", "10", "100", "100", "", "100", "S"}));
        rows.push_back(add({"10/12/2026", "affitto ufficio", "", "9", "", "", "50", "-50", " "}));
        rows.push_back(add({"11/12/2026", "Fattura Rossi", "01/12/2026", "", "200,5", "200,5", "", "", ""}));
        rows.push_back(add({"14/12/2026", "", "11/12/2025", "A_1", "0", "", "20", "-20", "S"}));
        rows.push_back(add({"05/01/2027", "Fattura_Bianchi", "02/12/2026", "A11", "1000", "1000", "", "1000", "s"}));
        rows.push_back(add({"06/01/2027", "Fattura%", "", "", "", "", "", "0", ""}));
        table.moveToRow(rows[3]);
        table.edit();
        table.field(kDescrizione).setAsString("");
        table.post();
    }
    ~FilterRegister() { pinLocalNow(std::nullopt); }

    FilterColumns filterColumns() const
    {
        FilterColumns out;
        for (const ColumnDef& c : columns()) {
            FilterColumn fc{c.caption, c.fieldName, FieldType::Text, c.kind};
            fc.type = table.fieldDef(table.findFieldIndex(c.fieldName)).type;
            out.push_back(fc);
        }
        return out;
    }

    // The kept rows as their indices, e.g. "024".
    template <typename Predicate>
    std::string kept(const Predicate& keeps) const
    {
        std::string out;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!keeps || keeps(table, rows[i])) out += static_cast<char>('0' + i);
        return out;
    }
};

// The program's Italian texts for the length of a test.
class WithItalianTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearInterfaceTexts();
        UCXTRANSLATE();
    }
    void TearDown() override
    {
        ClearInterfaceTexts();
        setTextSource({});
    }
};

using Op = FilterOperator;
using B = BoolOperator;

} // namespace filtertest
