#pragma once
// Ends the run in order, as "Esci" does, when the run is ended from outside
// (a signal, the desktop session ending): open dialogs and boxes close the
// way their own close box closes them (the entry dialog cancels a pending
// insert or edit), then the main window closes, and the usual end of the
// run writes the register.
#include <QObject>

#include <functional>

class SessionEnd : public QObject {
    Q_OBJECT
public:
    // `esci` closes the main window as its "Esci" button does; it returns
    // false while there is no main window yet (start-up), to be tried again.
    explicit SessionEnd(std::function<bool()> esci, QObject* parent = nullptr);

    // Also connected to the desktop session's end.
    void request();
    bool requested() const { return requested_; }

private:
    void proceed();

    std::function<bool()> esci_;
    bool requested_ = false;
    bool scheduled_ = false;
};
