// "Stampa HTML (selezione)": the grid as arranged, to a page in the browser.
#include "ui/main/ffmain.h"

void TFFMAIN::StampaHTMLselezione1Click() {}
