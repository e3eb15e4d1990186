/*
 * Sets up the application object and sends every event delivery through deliverShowingErrors, so
 * an exception from any handler becomes an error box and a false return instead of ending the run.
 * The constructor picks Fusion, then puts back the palette it read before the style change, and
 * installs the regional settings, accessibility and the Enter filter. event() reinstalls the
 * regional settings on each locale change.
 */
#include "platform/qt/app/application.h"

#include <QEvent>
#include <QFileInfo>
#include <QPalette>
#include <QStyleFactory>

#include <exception>

#include "platform/qt/accessibility/accessibility.h"
#include "platform/qt/app/button_keys.h"
#include "platform/qt/app/error_box.h"
#include "platform/qt/app/regional_from_locale.h"

namespace platform::qt {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // Fusion draws the same everywhere; the colours stay the desktop's.
    const QPalette desktopPalette = palette();
    setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    setPalette(desktopPalette);
    installRegionalFromSystem();
    accessibility::install();
    installEnterPressesButtons(this);
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    return deliverShowingErrors([&] { return QApplication::notify(receiver, event); });
}

bool deliverShowingErrors(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        showErrorBox(e.what());
    } catch (...) {
        showErrorBox(std::string("Unknown error"));
    }
    // Reached only after an error box has been shown; the false return tells Qt the event was not
    // handled.
    return false;
}

bool Application::event(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        installRegionalFromSystem();
    return QApplication::event(event);
}

QString titleFromExecutableName(const QString& fileName)
{
    QString title = fileName.section(QLatin1Char('.'), 0, 0);
    if (title.isEmpty())
        return title;
    // Example: "SCADENZARIO.bin" gives "Scadenzario", while a name starting with "." has an empty
    // first section and gives an empty title.
    return title.left(1).toUpper() + title.mid(1).toLower();
}

QString applicationTitle()
{
    return titleFromExecutableName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

} // namespace platform::qt
