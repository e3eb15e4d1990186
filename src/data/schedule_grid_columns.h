#pragma once
// The schedule grid's design as plain values: the nine columns of the view
// cxGrid1DBTableView1 and the styles of cxStyleRepository1. The grid window,
// the HTML page's tests and the engine's tests all take them from here.
#include <vector>

#include "platform/grid/grid_column.h"

// cxStyle1 ... cxStyle17, at indices 0 ... 16.
std::vector<platform::grid::CellStyle> cxStyleRepository1();
inline constexpr int cxStyle(int number) { return number - 1; }

// The columns of cxGrid1DBTableView1 in display order.
std::vector<platform::grid::ColumnDef> cxGrid1DBTableView1Columns();

// The view's own styles: the default header style and the footer's.
inline constexpr int kScheduleHeaderStyle = cxStyle(1);
inline constexpr int kScheduleFooterStyle = cxStyle(3);
