// "Stampa TOTALE": the print preview of the whole register.
#include "ui/main/ffmain.h"

void TFFMAIN::StampaTOTALE1Click() {}
