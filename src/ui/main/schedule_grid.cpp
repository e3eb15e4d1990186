#include "ui/main/schedule_grid.h"

#include <memory>

#include "data/program_files.h"
#include "data/schedule_grid_columns.h"
#include "platform/grid/grid_view.h"
#include "platform/qt/filter/filter_grid_binding.h"
#include "platform/qt/grid/grid_widget.h"

platform::qt::GridWidget* createcxGrid1(platform::DataSource& DSScad, QWidget* parent)
{
    auto cxGrid1DBTableView1 =
        std::make_unique<platform::grid::GridView>(DSScad, cxGrid1DBTableView1Columns(), cxStyleRepository1());
    cxGrid1DBTableView1->setViewStyles(kScheduleHeaderStyle, kScheduleFooterStyle);
    auto* cxGrid1 = new platform::qt::GridWidget(std::move(cxGrid1DBTableView1), parent);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // What a screen reader calls the register.
    cxGrid1->setAccessibleName(QStringLiteral("Scadenze"));
    // Header filter buttons, custom filter, filter box and builder. Filter
    // files start out beside the register: installed from the package, the
    // program's own folder is the system's and not the user's to write.
    auto* filters = new platform::qt::FilterGridBinding(cxGrid1);
    filters->state().setFileFolder(ProgramDir);
    return cxGrid1;
}
