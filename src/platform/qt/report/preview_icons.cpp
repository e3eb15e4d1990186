/*
 * Draws the preview's fallback icons with the caller's pen, in the units of a 24 by 24 icon. The
 * half-unit coordinates put 1-pixel outlines on pixel centres.
 */
#include "platform/qt/report/preview_icons.h"

#include <QPen>

namespace platform::qt {

void drawSheet(QPainter& p, QRectF r)
{
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    // Text lines run every 3 units, from 4 below the top down to 2 above the bottom, inset 3 from
    // each side.
    for (double y = r.top() + 4; y < r.bottom() - 2; y += 3)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

void drawPrinter(QPainter& p)
{
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7.5, 2.5, 9, 7));
    p.setBrush(QColor(0xb0, 0xb0, 0xb0));
    p.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 15.5, 11, 6));
}

} // namespace platform::qt
