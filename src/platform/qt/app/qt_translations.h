#pragma once
// Qt's own texts (the file dialogs' "Look in", "File name", "Save", ...,
// the text fields' context menu) in the desktop's language, from the
// translations installed with Qt (Debian: qt6-translations-l10n). The
// program's own texts are set in code and stay as they are.
#include <QCoreApplication>

namespace platform::qt {

// Installs Qt's translation for the desktop's language into `app`; false
// when none is installed for it (Qt's English then stays).
bool installQtTranslations(QCoreApplication& app);

} // namespace platform::qt
