/*
 * Wraps a drawing function in a QIconEngine, so the icon is painted afresh at every requested size
 * instead of scaled from one bitmap. paint() maps the 24-unit grid onto the target rectangle, and
 * pixmap() goes through paint() on a transparent pixmap. themeIcon() takes the theme's icon only
 * when it really renders.
 */
#include "platform/qt/controls/drawn_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace platform::qt {

namespace {

constexpr qreal kGrid = 24;

class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(std::function<void(QPainter&)> draw) : draw_(std::move(draw)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // E.g. a 48x48 rect scales by 2, so a stroke from 0 to 24 spans 48 pixels.
        painter->scale(rect.width() / kGrid, rect.height() / kGrid);
        if (mode == QIcon::Disabled) painter->setOpacity(0.35);
        painter->setPen(QPen(QColor(0x30, 0x30, 0x30), 1.4));
        draw_(*painter);
        painter->restore();
    }

    // QIcon asks for the pixmap in device pixels, the screen's scale
    // applied: it is painted at that size, not scaled from a smaller one.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // A clone gets its own copy of the drawing function.
    QIconEngine* clone() const override { return new DrawnIconEngine(draw_); }
    QString key() const override { return QStringLiteral("scadenzario-drawn"); }

private:
    std::function<void(QPainter&)> draw_;
};

} // namespace

QIcon drawnIcon(std::function<void(QPainter&)> draw) { return QIcon(new DrawnIconEngine(std::move(draw))); }

QIcon themeIcon(const QString& name, const QIcon& fallback)
{
    if (!QIcon::hasThemeIcon(name)) return fallback;
    QIcon icon = QIcon::fromTheme(name);
    // A theme may list the name yet render nothing at 24x24; the fallback is used then.
    if (icon.pixmap(QSize(24, 24)).isNull()) return fallback;
    return icon;
}

} // namespace platform::qt
