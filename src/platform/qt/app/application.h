#pragma once
// The application object: the Fusion style with the desktop's colours, the
// desktop's regional settings installed into the core (again whenever the
// desktop reports a change), and every error escaping an event handler shown
// in the error box, after which the run goes on.
#include <QApplication>
#include <QString>

#include <functional>

namespace platform::qt {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* event) override;
};

// Runs one delivery of an event. An error escaping it is shown in the error
// box and the event counts as not handled; the run goes on.
bool deliverShowingErrors(const std::function<bool()>& deliver);

// The caption of the program's boxes: the executable's file name up to its
// first ".", first letter upper case and the rest lower case
// ("scadenzario" -> "Scadenzario").
QString titleFromExecutableName(const QString& fileName);
// The title of the running executable.
QString applicationTitle();

} // namespace platform::qt
