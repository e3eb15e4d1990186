#pragma once
// The error box: a modal box with the error icon, an OK button and the
// application title as caption, for errors not handled where they arose.
#include <QString>
#include <string>

class QMessageBox;
class QWidget;

namespace platform::qt {

// The message as shown: a "." is added unless the text is empty or already
// ends in "." or in a character that comes before it in code order
// (a blank, "!", a closing quote ...).
QString errorBoxText(const QString& message);

// Decodes a message of the core: UTF-8 where it is valid UTF-8 (paths,
// system descriptions), else the register's single-byte Windows-1252 text.
QString messageText(const std::string& message);

// Shows the box modally, over the active window if there is one.
void showErrorBox(const QString& message);
void showErrorBox(const std::string& message);
inline void showErrorBox(const char* message) { showErrorBox(std::string(message)); }

// Builds the box without showing it (the caller owns it).
QMessageBox* createErrorBox(const QString& message, QWidget* parent = nullptr);

} // namespace platform::qt
