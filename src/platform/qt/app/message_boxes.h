#pragma once
// The program's two other boxes: the plain message (OK, application title)
// and the confirmation ("Confirm", question icon, "Yes" the default on
// Enter, "No" on Esc and on closing the box); and a warning with a caption
// of its own. Every box shows its text as it is: a file's name or a cell
// read from a file may hold anything that looks like markup.
#include <QString>

class QWidget;

namespace platform::qt {

void showMessage(QWidget* parent, const QString& text);
// True only when the user answers "Yes".
bool askConfirmation(QWidget* parent, const QString& text);
void showWarning(QWidget* parent, const QString& title, const QString& text);

} // namespace platform::qt
