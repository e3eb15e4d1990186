#pragma once
// The preview's page on screen: the sheet centred on a grey ground, with its
// shadow, at the preview's zoom.
#include <QPainter>
#include <QWidget>

#include <algorithm>

#include "platform/qt/report/report_painter.h"
#include "platform/qt/report/report_preview.h"

namespace platform::qt {

inline constexpr int kPageMargin = 12;  // grey border around the sheet, pixels

class ReportPageView : public QWidget {
public:
    explicit ReportPageView(ReportPreview& preview) : preview_(preview)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        if (preview_.currentPage() >= preview_.pageCount())
            return;
        const QSizeF page = reportPageSizePx(preview_.format()) * preview_.zoom();
        const QPointF origin(std::max<double>(kPageMargin, (width() - page.width()) / 2),
                             std::max<double>(kPageMargin, (height() - page.height()) / 2));
        p.fillRect(QRectF(origin + QPointF(4, 4), page), QColor(0x40, 0x40, 0x40));
        p.translate(origin);
        p.scale(preview_.zoom(), preview_.zoom());
        paintReportPage(p, preview_.format(), preview_.page(preview_.currentPage()));
    }

private:
    ReportPreview& preview_;
};

} // namespace platform::qt
