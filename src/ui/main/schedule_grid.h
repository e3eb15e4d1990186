#pragma once
// The schedule grid's definition: the view cxGrid1DBTableView1 with its nine
// columns, the styles of cxStyleRepository1, and the grid cxGrid1 that shows
// the view, bound to the schedule table through its data source.
#include <vector>

#include "platform/dataset/data_source.h"
#include "platform/grid/grid_column.h"
#include "platform/qt/grid_widget.h"

// cxStyle1 ... cxStyle17, at indices 0 ... 16.
std::vector<platform::grid::CellStyle> cxStyleRepository1();
inline constexpr int cxStyle(int number) { return number - 1; }

// The columns of cxGrid1DBTableView1 in display order.
std::vector<platform::grid::ColumnDef> cxGrid1DBTableView1Columns();

// The grid cxGrid1 showing cxGrid1DBTableView1 over `DSScad`.
platform::qt::GridWidget* createcxGrid1(platform::DataSource& DSScad, QWidget* parent);
