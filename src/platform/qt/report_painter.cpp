/*
 * Paints laid-out report pages onto any paged device in 96-dpi pixel units scaled to the device,
 * and writes whole documents to PDF. paintReportPages walks a range of pages, calling beginSheet
 * and then paintReportPage for each; writeReportPdf sets up a zero-margin PDF page of the
 * document's size and sends every page through the same path. Text is stretched or condensed
 * horizontally to the width the shared text measurer gave it, so painting matches the layout that
 * measuring produced.
 */
#include "platform/qt/report_painter.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>
#include <vector>

#include "platform/qt/report_fonts.h"
#include "platform/report/report_definition.h"
#include "platform/qt/cp1252_text.h"

namespace platform::qt {
namespace {

QColor toQColor(const report::ColorSpec& color)
{
    // windowText takes the desktop palette's current text colour instead of the stored rgb.
    if (color.windowText)
        return QGuiApplication::palette().color(QPalette::WindowText);
    return QColor::fromRgb(color.rgb);
}

double px(float mm)
{
    return report::mmToPx(mm);
}

// Scale from 96-dpi units to the device, and the transform to paint a sheet.
void beginSheet(QPainter& painter, const QPagedPaintDevice& device)
{
    // Resetting first keeps each sheet's scale from multiplying onto the previous one; at 600
    // logical dpi each 96-dpi unit becomes 6.25 device pixels.
    painter.resetTransform();
    const double scale = device.logicalDpiX() / report::kReferenceDpi;
    painter.scale(scale, device.logicalDpiY() / report::kReferenceDpi);
}

} // namespace

QSizeF reportPageSizePx(const report::Document& document)
{
    return QSizeF(report::mmToPx(document.pageWidth), report::mmToPx(document.pageHeight));
}

void paintReportPage(QPainter& painter, const report::Document& document, std::size_t index)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(QRectF(QPointF(0, 0), reportPageSizePx(document)), Qt::white);

    // Fonts, metrics and colours are built once per page, indexed like document.styles(), so
    // item.style picks them directly.
    std::vector<QFont> fonts;
    std::vector<QFontMetricsF> metrics;
    std::vector<QColor> colors;
    for (const report::ItemStyle& style : document.styles()) {
        fonts.push_back(reportPaintingFont(style.font));
        metrics.emplace_back(fonts.back());
        colors.push_back(toQColor(style.color));
    }
    const report::TextMeasurer& measurer = qtTextMeasurer();
    const report::Page& page = document.page(index);
    int currentStyle = -1;
    for (const report::Item& item : page.items()) {
        const report::ItemStyle& style = document.styles()[item.style];
        if (item.kind == report::ItemKind::Line) {
            QPen pen(colors[item.style], report::mmToPx(style.penWidthMm), Qt::SolidLine, Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(QPointF(px(item.x), px(item.y)), QPointF(px(item.x + item.width), px(item.y)));
            // The line changed the pen, so the next text item must set its font and pen again.
            currentStyle = -1;
            continue;
        }
        if (currentStyle != item.style) {
            painter.setFont(fonts[item.style]);
            painter.setPen(colors[item.style]);
            currentStyle = item.style;
        }
        const QString text = fromCp1252(page.text(item));
        // The line as wide as fitting measured it, anchored on its aligned
        // edge; one wider than its box condensed to the box less two pixels,
        // so that it keeps clear of the text beside it.
        const double natural = metrics[item.style].horizontalAdvance(text);
        const double left = px(item.x), right = px(item.x + item.width);
        double wanted = measurer.width(style.font, page.text(item));
        // With a 100 px box, a measured width of 100.04 is kept, while one of 103 becomes 98.
        if (wanted > right - left + 0.05)  // beyond the box's rounding to mm
            wanted = std::max(1.0, right - left - 2.0);
        // Right alignment anchors on the right edge and starts the text wanted pixels to its left;
        // centred text starts half of wanted left of the middle.
        const double anchor = style.alignment == report::Alignment::Right    ? right
                              : style.alignment == report::Alignment::Center ? (left + right) / 2
                                                                             : left;
        const double start = style.alignment == report::Alignment::Right    ? -wanted
                             : style.alignment == report::Alignment::Center ? -wanted / 2
                                                                            : 0;
        painter.save();
        // Item y is the top of the line; adding the ascent puts drawText's baseline below it.
        painter.translate(anchor + start, px(item.y) + metrics[item.style].ascent());
        // Scaling the natural width to wanted: natural 101 and wanted 98 squeeze the text by about
        // 0.97. Empty text has natural 0 and is drawn unscaled.
        if (natural > 0)
            painter.scale(wanted / natural, 1.0);
        painter.drawText(QPointF(0, 0), text);
        painter.restore();
    }
    painter.restore();
}

bool paintReportPages(QPainter& painter, QPagedPaintDevice& device, const report::Document& document,
                      std::size_t first, std::size_t last, const std::function<bool()>& keepGoing)
{
    // Stops at the document's end even when last is larger; keepGoing is asked before each page,
    // and a false from it or from newPage returns false.
    for (std::size_t i = first; i <= last && i < document.pageCount(); ++i) {
        if (keepGoing && !keepGoing())
            return false;
        // The first page uses the sheet the device starts with; each later one needs a new sheet.
        if (i > first && !device.newPage())
            return false;
        beginSheet(painter, device);
        paintReportPage(painter, document, i);
    }
    return true;
}

bool writeReportPdf(const report::Document& document, const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failure leaves
    // any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    {
        // The inner scope destroys the writer, finishing the PDF, before commit.
        QPdfWriter pdf(&file);
        pdf.setTitle(fromCp1252(document.title));
        pdf.setCreator(QStringLiteral("Scadenzario"));
        pdf.setPageSize(QPageSize(QSizeF(document.pageWidth, document.pageHeight), QPageSize::Millimeter,
                                  QString(), QPageSize::FuzzyOrientationMatch));
        // Zero margins with the document's own page size make page coordinates start at the
        // sheet's corner.
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        QPainter painter;
        if (!painter.begin(&pdf))
            return fail(QStringLiteral("cannot start the PDF"));
        if (document.pageCount() > 0)
            paintReportPages(painter, pdf, document, 0, document.pageCount() - 1);
        painter.end();
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace platform::qt
