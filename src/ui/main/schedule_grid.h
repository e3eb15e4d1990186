#pragma once
// The schedule grid cxGrid1 that shows the view cxGrid1DBTableView1 (its
// columns and styles: data/schedule_grid_columns.h), bound to the schedule
// table through its data source.
#include "data/schedule_grid_columns.h"
#include "platform/dataset/data_source.h"
#include "platform/qt/grid/grid_widget.h"

// The grid cxGrid1 showing cxGrid1DBTableView1 over `DSScad`.
platform::qt::GridWidget* createcxGrid1(platform::DataSource& DSScad, QWidget* parent);
