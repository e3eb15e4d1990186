// "Inserisci" and "Modifica": open the entry dialog around a bookmark.
#include "ui/main/ffmain.h"

void TFFMAIN::BBInserisciClick() {}
void TFFMAIN::BBModificaClick() {}
