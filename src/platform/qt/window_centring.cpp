/*
 * Centres a window on the primary screen's work area when centreOnScreen is called, and again
 * after each showing while the window manager adds its frame. centreOnScreen installs one
 * FrameCentring filter per window, owned by the window, which recentres on Show and on frame-size
 * changes that come soon after it.
 */
#include "platform/qt/window_centring.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace platform::qt {

namespace {

// Only frame-size changes within this many milliseconds of a Show lead to recentring.
constexpr qint64 kFrameArrivesWithinMs = 2000;

QRect workArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void centreNow(QWidget* window)
{
    const QRect area = workArea();
    // Without a primary screen the area is empty and the window is not moved.
    if (area.isEmpty()) return;
    QRect frame(QPoint(0, 0), window->frameGeometry().size());
    frame.moveCenter(area.center());
    // move() places the frame's top-left corner.
    window->move(frame.topLeft());
}

// Centres the window at each showing, and again whenever its frame changes
// size soon after: that is the window manager putting the frame around it.
class FrameCentring : public QObject {
public:
    explicit FrameCentring(QWidget* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_) return false;
        switch (event->type()) {
        case QEvent::Show:
            shownAt_.start();
            // Recording the centred size keeps the Move that centreNow itself causes from
            // recentring again.
            centred_ = window_->frameGeometry().size();
            centreNow(window_);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (shownAt_.isValid() && shownAt_.elapsed() < kFrameArrivesWithinMs
                && window_->frameGeometry().size() != centred_) {
                centred_ = window_->frameGeometry().size();
                centreNow(window_);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    QElapsedTimer shownAt_;
    QSize centred_;
};

} // namespace

void centreOnScreen(QWidget* window)
{
    // A direct FrameCentring child means the filter is already installed, so a second call only
    // recentres.
    if (!window->findChild<FrameCentring*>(QString(), Qt::FindDirectChildrenOnly))
        window->installEventFilter(new FrameCentring(window));
    centreNow(window);
}

} // namespace platform::qt
