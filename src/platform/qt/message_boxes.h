#pragma once
// The program's two other boxes: the plain message (OK, application title)
// and the confirmation ("Confirm", question icon, "Yes" the default on
// Enter, "No" on Esc and on closing the box).
#include <QString>

class QWidget;

namespace platform::qt {

void showMessage(QWidget* parent, const QString& text);
// True only when the user answers "Yes".
bool askConfirmation(QWidget* parent, const QString& text);

} // namespace platform::qt
