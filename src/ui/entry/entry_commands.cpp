// "Inserisci" and "Modifica": open the entry dialog around a bookmark, so
// the row current before the command is current again afterwards.
#include "data/dm1.h"
#include "ui/entry/fmfscad.h"
#include "ui/main/ffmain.h"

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
