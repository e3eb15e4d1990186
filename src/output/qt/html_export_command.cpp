// "Stampa HTML (selezione)": the grid as arranged, to a page in the browser.
#include <QtGlobal>

#include "data/dm1.h"
#include "data/program_files.h"
#include "output/html_export.h"
#include "platform/error.h"
#include "platform/qt/busy_cursor.h"
#include "platform/qt/document_launch.h"
#include "platform/qt/error_box.h"
#include "platform/qt/grid_widget.h"
#include "ui/main/ffmain.h"

namespace {

// The page takes the grid's own look: its system colours from the desktop,
// its default look for group rows and group footers, the first header
// style for the footer, its indent per grouping level.
output::HtmlGridLooks looksOf(const platform::qt::GridWidget& grid)
{
    output::HtmlGridLooks looks;
    looks.systemColor = [&grid](platform::grid::Color::Role role) {
        return static_cast<std::uint32_t>(grid.color(platform::grid::Color::system(role)).rgb() & 0xFFFFFFu);
    };
    looks.defaultStyle.background = platform::grid::Color::system(platform::grid::Color::Role::ButtonFace);
    if (grid.view().columnCount() > 0)
        looks.footerStyle = grid.view().column(0).headerStyle;
    looks.indentWidth = platform::qt::GridWidget::kIndentWidth;
    return looks;
}

} // namespace

void TFFMAIN::StampaHTMLselezione1Click()
{
    if (!DM1 || DM1->ScadData.recordCount() == 0)
        return;
    auto* grid = qobject_cast<platform::qt::GridWidget*>(cxGrid1);
    if (!grid)
        return;
    const std::string path = ProgramDir + ExportFileName;
    try {
        const platform::qt::BusyCursor busy;
        // Every group opens before the rows are taken, and the grid is
        // drawn once afterwards, not once per group.
        grid->setUpdatesEnabled(false);
        output::exportGridHtml(grid->view(), looksOf(*grid), path);
        grid->setUpdatesEnabled(true);
    } catch (const platform::Error& e) {
        grid->setUpdatesEnabled(true);
        platform::qt::showErrorBox(std::string(e.what()));
        return;
    }
    ApriDocumento(ExportFileName, "", ProgramDir, 5);
}
