#pragma once
// A widget that does not paint for as long as this object lives: a long
// piece of work shows its result in one repaint, and the widget paints again
// however the work ends.
#include <QWidget>

namespace platform::qt {

class PaintingSuspended {
public:
    explicit PaintingSuspended(QWidget* widget) : widget_(widget) { widget_->setUpdatesEnabled(false); }
    ~PaintingSuspended() { widget_->setUpdatesEnabled(true); }
    PaintingSuspended(const PaintingSuspended&) = delete;
    PaintingSuspended& operator=(const PaintingSuspended&) = delete;

private:
    QWidget* widget_;
};

} // namespace platform::qt
