#pragma once
// How the desktop knows the program: the name of its menu entry, which on
// Wayland is the window's application id, and the icon of its windows.
class QApplication;

void setDesktopIdentity(QApplication& app);
