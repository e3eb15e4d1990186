// "Stampa TOTALE": the print preview of the whole register.
#include "data/dm1.h"
#include "output/qt/ffqrstscad.h"
#include "ui/main/ffmain.h"

void TFFMAIN::StampaTOTALE1Click()
{
    if (!DM1 || DM1->ScadData.recordCount() == 0 || !FFQRSTSCAD)
        return;
    FFQRSTSCAD->ApriAnteprima();
}
