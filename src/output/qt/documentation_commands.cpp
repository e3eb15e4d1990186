// The hidden "?" and "i": their documents, or the documentation window.
#include "ui/main/ffmain.h"

void TFFMAIN::BBHelpClick() {}
void TFFMAIN::BBInformaClick() {}
