#include "app/desktop_identity.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

void setDesktopIdentity(QApplication& app)
{
    QGuiApplication::setDesktopFileName(QStringLiteral(SCAD_APP_ID));
    // The installed theme's icon where there is one; otherwise the sizes
    // built into the executable.
    QIcon builtIn;
    const QDir sizes(QStringLiteral(":/icons"));
    for (const QString& size : sizes.entryList(QDir::Dirs))
        builtIn.addFile(sizes.filePath(size + QStringLiteral("/" SCAD_APP_ID ".png")));
    app.setWindowIcon(QIcon::fromTheme(QStringLiteral(SCAD_APP_ID), builtIn));
}
