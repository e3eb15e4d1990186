#pragma once
// A question the run asks before the main window exists: the text shown
// letter for letter, "Sì" (the default) and "No" (also Escape).
#include <QString>

// True when the user answered "Sì".
bool AskYesNo(const QString& text);
