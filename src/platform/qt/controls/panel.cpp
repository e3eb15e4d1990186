/*
 * Draws a panel of nested frames and lays out its children by the side each is docked to. The free
 * functions keep a child's dock in a dynamic property on the child, and setDock asks the parent to
 * lay out again by sending it a LayoutRequest. Panel answers that event, a ChildAdded or a resize
 * by calling layoutDocked with clientRect(), so the docked strips always start inside every frame
 * paintEvent draws. Setters that change the frame's thickness lay out again and repaint; the
 * colour and caption setters only repaint.
 */
#include "platform/qt/controls/panel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <qdrawutil.h>
#include <QVariant>

#include <algorithm>

namespace platform::qt {

namespace {

// The dock lives on the child itself, so any parent can read it back with dockOf; a child that
// never went through setDock has no such property and counts as Dock::None.
constexpr char kDockProperty[] = "platformDock";
// The same 2-pixel inset that paintEvent takes after qDrawWinPanel; clientOrigin and clientRect
// both rely on it.
constexpr int kSingleBorderWidth = 2;

// Draws a bevel of `width` rings inward from `rect` and returns what is left.
QRect drawBevel(QPainter& p, const QRect& rect, Bevel bevel, int width, const QPalette& pal)
{
    // Nothing is drawn for no bevel, a zero or negative width, or an empty rectangle, and the
    // rectangle comes back unchanged, so the next frame starts where this one would have.
    if (bevel == Bevel::None || width <= 0 || rect.width() <= 0 || rect.height() <= 0)
        return rect;
    // Lowered draws the panel sunken, Raised draws it raised, each `width` pixels thick.
    qDrawShadePanel(&p, rect, pal, bevel == Bevel::Lowered, width);
    // Example: a 100x40 rectangle at 0,0 with width 2 leaves 96x36 at 2,2.
    return rect.adjusted(width, width, -width, -width);
}

} // namespace

void setDock(QWidget* child, Dock dock)
{
    // sendEvent is synchronous, so the parent has laid its children out again before setDock
    // returns.
    child->setProperty(kDockProperty, static_cast<int>(dock));
    if (QWidget* parent = child->parentWidget()) {
        QEvent relayout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(parent, &relayout);
    }
}

Dock dockOf(const QWidget* child)
{
    const QVariant v = child->property(kDockProperty);
    return v.isValid() ? static_cast<Dock>(v.toInt()) : Dock::None;
}

void layoutDocked(QWidget* parent, const QRect& area)
{
    QRect rest = area;
    QList<QWidget*> clients;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Skips top-level windows and children hidden by an explicit hide; a child that is hidden
        // only because it has not been shown yet still gets its place, so it is already in
        // position when it appears.
        if (!w || w->isWindow() || (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            continue;
        switch (dockOf(w)) {
        case Dock::None:
            break;
        case Dock::Top: {
            // The strip keeps the child's own height but never more than what is left, a negative
            // remainder counting as 0. Example: 100 rows left and a child 30 high: the child takes
            // the top 30 and the rest starts 30 lower, 70 high.
            const int h = std::min(w->height(), std::max(rest.height(), 0));
            w->setGeometry(rest.left(), rest.top(), rest.width(), h);
            rest.setTop(rest.top() + h);
            break;
        }
        case Dock::Bottom: {
            const int h = std::min(w->height(), std::max(rest.height(), 0));
            // QRect::bottom() is the last row inside, hence the +1: with rows 0 to 99 left and a
            // child 30 high, the child covers 70 to 99 and the rest ends at 69.
            w->setGeometry(rest.left(), rest.bottom() + 1 - h, rest.width(), h);
            rest.setBottom(rest.bottom() - h);
            break;
        }
        case Dock::Left: {
            const int wd = std::min(w->width(), std::max(rest.width(), 0));
            w->setGeometry(rest.left(), rest.top(), wd, rest.height());
            rest.setLeft(rest.left() + wd);
            break;
        }
        case Dock::Right: {
            const int wd = std::min(w->width(), std::max(rest.width(), 0));
            w->setGeometry(rest.right() + 1 - wd, rest.top(), wd, rest.height());
            rest.setRight(rest.right() - wd);
            break;
        }
        case Dock::Client:
            // Client children wait until every side strip is taken, wherever they stand among the
            // children.
            clients << w;
            break;
        }
    }
    for (QWidget* w : clients)
        w->setGeometry(rest.normalized().isValid() ? rest : QRect(rest.topLeft(), QSize(0, 0)));
}

Panel::Panel(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills its whole rectangle first, so Qt need not clear the background before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Panel::setBevelOuter(Bevel bevel) { outer_ = bevel; relayout(); }
void Panel::setBevelInner(Bevel bevel) { inner_ = bevel; relayout(); }
void Panel::setBevelWidth(int width) { bevelWidth_ = width; relayout(); }
void Panel::setBorderWidth(int width) { borderWidth_ = width; relayout(); }
void Panel::setSingleBorder(bool single) { singleBorder_ = single; relayout(); }
void Panel::setColorRole(QPalette::ColorRole role) { colorRole_ = role; update(); }
void Panel::setCaption(const QString& caption) { caption_ = caption; update(); }
void Panel::setCaptionColorRole(QPalette::ColorRole role) { captionRole_ = role; update(); }

QPoint Panel::clientOrigin() const
{
    // Only the window edge moves placeAt's origin; the bevels and the band do not, so children
    // placed there can lie over them.
    const int e = singleBorder_ ? kSingleBorderWidth : 0;
    return {e, e};
}

QRect Panel::clientRect() const
{
    // Example: band 3, both bevels 2 wide and the window edge on give 3+2+2+2 = 9 pixels off each
    // side.
    int inset = borderWidth_;
    if (outer_ != Bevel::None)
        inset += bevelWidth_;
    if (inner_ != Bevel::None)
        inset += bevelWidth_;
    if (singleBorder_)
        inset += kSingleBorderWidth;
    return rect().adjusted(inset, inset, -inset, -inset);
}

void Panel::placeAt(QWidget* child, int x, int y, int width, int height)
{
    child->setGeometry(QRect(clientOrigin() + QPoint(x, y), QSize(width, height)));
}

void Panel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    // The whole panel is filled first; the frames are drawn over that colour.
    p.fillRect(rect(), pal.color(colorRole_));
    QRect r = rect();
    if (singleBorder_) {
        qDrawWinPanel(&p, r, pal, true);
        r.adjust(2, 2, -2, -2);
    }
    // The order here is window edge, outer bevel, band, inner bevel, the same insets clientRect
    // adds up; the caption is centred in what is left.
    r = drawBevel(p, r, outer_, bevelWidth_, pal);
    r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
    r = drawBevel(p, r, inner_, bevelWidth_, pal);
    if (!caption_.isEmpty()) {
        p.setPen(pal.color(captionRole_));
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter, caption_);
    }
}

void Panel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Lays out after the base class, against the new size.
    layoutDocked(this, clientRect());
}

bool Panel::event(QEvent* event)
{
    // LayoutRequest is what setDock sends; ChildAdded arrives as soon as a child is parented,
    // usually before its dock is set, and setDock then asks again. The event still goes on to
    // QWidget.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ChildAdded)
        layoutDocked(this, clientRect());
    return QWidget::event(event);
}

void Panel::relayout()
{
    layoutDocked(this, clientRect());
    update();
}

} // namespace platform::qt
