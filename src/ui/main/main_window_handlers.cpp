// The main window's commands: what each button and menu item does.
#include <QPushButton>

#include "data/data_module.h"
#include "data/program_files.h"
#include "output/html_export.h"
#include "platform/files/error.h"
#include "platform/qt/app/busy_cursor.h"
#include "platform/qt/app/document_launch.h"
#include "platform/qt/app/error_box.h"
#include "platform/qt/grid/grid_widget.h"
#include "platform/qt/app/message_boxes.h"
#include "platform/qt/grid/painting_suspended.h"
#include "ui/documentation/documentation_window.h"
#include "ui/entry/entry_dialog.h"
#include "ui/main/main_window.h"
#include "ui/report/report_form.h"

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

void TFFMAIN::FormShow()
{
    BBInserisci->setFocus(Qt::OtherFocusReason);
    // Show where the focus is from the start, not only after the first Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

platform::RowId TFFMAIN::focusedRow() const
{
    auto* grid = qobject_cast<platform::qt::GridWidget*>(cxGrid1);
    if (!grid) return DM1->ScadData.recordCount() ? DM1->ScadData.currentRow() : platform::kNoRow;
    return grid->view().focusedRow();
}

void TFFMAIN::BBCancellaClick()
{
    // The row the grid shows focused; none when the filter hides the
    // table's current row or lets no row through.
    const platform::RowId row = focusedRow();
    if (row == platform::kNoRow)
        return;
    if (!platform::qt::askConfirmation(this, QStringLiteral("Confermi cancellazione scadenza ?")))
        return;
    if (auto* grid = qobject_cast<platform::qt::GridWidget*>(cxGrid1))
        grid->view().deleteRow(row);
    else
        DM1->ScadData.deleteCurrent();
}

void TFFMAIN::BBEsciClick()
{
    close();
}

// "Inserisci" and "Modifica" open the entry dialog around a bookmark, so the
// row current before the command is current again afterwards.
void TFFMAIN::BBInserisciClick()
{
    platform::MemTable& table = DM1->ScadData;
    // None on an empty register: the cursor then stays where the dialog
    // leaves it, on the last row.
    const platform::Bookmark bookmark = table.bookmark();
    FMFSCAD->ApriInserimento();
    if (bookmark) table.gotoBookmark(bookmark);
}

void TFFMAIN::BBModificaClick()
{
    platform::MemTable& table = DM1->ScadData;
    // Only a row the grid shows: never one the filter hides.
    if (table.recordCount() == 0 || focusedRow() == platform::kNoRow) return;
    const platform::Bookmark bookmark = table.bookmark();
    FMFSCAD->ApriModifica();
    // The same row, wherever a changed due date has moved it.
    table.gotoBookmark(bookmark);
}

// "Stampa TOTALE": the print preview of the whole register.
void TFFMAIN::StampaTOTALE1Click()
{
    if (!DM1 || DM1->ScadData.recordCount() == 0 || !FFQRSTSCAD)
        return;
    FFQRSTSCAD->ApriAnteprima();
}

// "Stampa HTML (selezione)": the grid as arranged, to a page in the browser.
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
        const platform::qt::PaintingSuspended suspended(grid);
        output::exportGridHtml(grid->view(), looksOf(*grid), path);
    } catch (const platform::Error& e) {
        platform::qt::showErrorBox(std::string(e.what()));
        return;
    }
    ApriDocumento(ExportFileName, "", ProgramDir, 5);
}

// The hidden "?" and "i": their documents, or the documentation window.
void TFFMAIN::BBHelpClick() { ApriDocumentazione("velhelp.pdf"); }
void TFFMAIN::BBInformaClick() { ApriDocumentazione("velinfo.pdf"); }
