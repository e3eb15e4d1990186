#pragma once
// A register table with the schedule's fields and the grid's nine columns
// as the program defines them, for the engine tests. Rows are given as
// texts, as a user types them.
#include <initializer_list>
#include <string>
#include <vector>

#include "data/scad_fields.h"
#include "data/schedule_grid_columns.h"
#include "platform/dataset/data_source.h"
#include "platform/dataset/mem_table.h"
#include "platform/grid/grid_view.h"

namespace gridtest {

using namespace platform;
using namespace platform::grid;

// Columns in display order, and the fields in table order.
enum Col { DScad, Descr, NDoc, DDoc, TDoc, Attivo, Passivo, Saldo, S };
enum Fld { kDScadenza, kDescrizione, kDataDocumento, kNDocumento, kTDocumento, kAttivo, kPassivo, kSaldo, kSettled, kNumScad };

inline std::vector<ColumnDef> columns() { return cxGrid1DBTableView1Columns(); }

// A table bound to a data source, Italian text forms.
struct Register {
    MemTable table{scad::scheduleFields()};
    DataSource source{&table};

    Register()
    {
        setCurrentRegional(RegionalSettings::italian());
        scad::setUpScheduleTable(table);
        table.open();
    }

    // Values in field order (d_scadenza ... NumScad); "" leaves a field
    // without a value, except for the texts listed in `emptyTexts`.
    RowId add(std::initializer_list<const char*> values)
    {
        table.append();
        int i = 0;
        for (const char* v : values) {
            if (*v) table.field(i).setAsString(v);
            ++i;
        }
        table.post();
        return table.currentRow();
    }

    void edit(RowId row, int field, const char* value)
    {
        table.moveToRow(row);
        table.edit();
        if (*value) table.field(field).setAsString(value);
        else table.field(field).clear();
        table.post();
    }
};

// The whole view as one text: data rows as their cells, group rows with
// "+" (collapsed) or "-" (expanded), group footers and the footer as the
// texts under the summed columns; two blanks of indent per level.
inline std::string flatten(const GridView& view)
{
    auto sums = [&](auto textOf) {
        std::string s;
        for (int c : view.headerColumns()) {
            if (!view.column(c).summed) continue;
            s += " " + view.column(c).caption + "=" + textOf(c);
        }
        return s;
    };
    std::string out;
    for (std::size_t i = 0; i < view.lineCount(); ++i) {
        Line l = view.line(i);
        out += std::string(static_cast<std::size_t>(l.level) * 2, ' ');
        switch (l.kind) {
        case LineKind::Data: {
            bool first = true;
            for (int c : view.headerColumns()) {
                if (!first) out += '|';
                first = false;
                out += view.cellText(l.row, c);
            }
            break;
        }
        case LineKind::Group:
            out += (view.expanded(l) ? "- " : "+ ") + view.groupText(l);
            break;
        case LineKind::GroupFooter:
            out += "=" + sums([&](int c) { return view.groupFooterText(l, c); });
            break;
        }
        out += '\n';
    }
    out += "TOTAL" + sums([&](int c) { return view.footerText(c); }) + '\n';
    return out;
}

} // namespace gridtest
