#include "platform/qt/app/window_centring.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QWindowStateChangeEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace platform::qt {

namespace {

// How long after a showing or the first restore the frame may still change.
constexpr qint64 kFrameSettlesWithinMs = 1000;

QRect workArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Centres the window at each showing and at its first restore from
// maximized, and again whenever its frame changes size soon after: that is
// the window manager putting the frame around it. The frame may change
// without telling the window, so it is also looked at a few times.
class FrameCentring : public QObject {
public:
    explicit FrameCentring(QWidget* window) : QObject(window), window_(window) {}

    void start()
    {
        settling_.start();
        centre();
        for (int ms : {50, 200, 500, 900})
            QTimer::singleShot(ms, this, [this] { follow(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_) return false;
        switch (event->type()) {
        case QEvent::Show:
            restored_ = false;
            start();
            break;
        case QEvent::WindowStateChange:
            // The restored window's place is the middle of the desktop, the
            // first time; afterwards the window manager keeps the user's.
            if (!restored_ && !(window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
                && (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized)) {
                restored_ = true;
                start();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            follow();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void centre()
    {
        if (!window_ || window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
            return;
        const QRect area = workArea();
        if (area.isEmpty()) return;
        centred_ = window_->frameGeometry().size();
        QRect frame(QPoint(0, 0), centred_);
        frame.moveCenter(area.center());
        // move() places the frame's top-left corner.
        window_->move(frame.topLeft());
    }

    void follow()
    {
        if (window_ && settling_.isValid() && settling_.elapsed() < kFrameSettlesWithinMs
            && window_->frameGeometry().size() != centred_)
            centre();
    }

    QPointer<QWidget> window_;
    QElapsedTimer settling_;
    QSize centred_;
    bool restored_ = false;
};

} // namespace

void centreOnScreen(QWidget* window)
{
    FrameCentring* centring = nullptr;
    for (QObject* child : window->children())
        if (auto* c = dynamic_cast<FrameCentring*>(child)) centring = c;
    if (!centring) {
        centring = new FrameCentring(window);
        window->installEventFilter(centring);
    }
    centring->start();
}

} // namespace platform::qt
