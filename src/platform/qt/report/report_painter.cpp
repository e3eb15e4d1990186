/*
 * Paints report pages with QPainter in 96-dpi pixel units. Each sheet is filled white, then each
 * item is drawn either as a horizontal rule or as a text line. The line is stretched horizontally
 * to the width the layout's measurer gives and anchored on its aligned edge. paintReportPages puts
 * a range of pages on a paged device, scaling each sheet to the device's dpi. writeReportPdf hands
 * the pages and the shared measurer to the PDF writer.
 */
#include "platform/qt/report/report_painter.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPalette>
#include <vector>

#include "platform/qt/report/report_fonts.h"
#include "platform/report/report_definition.h"
#include "platform/report/report_pdf.h"

namespace platform::qt {
namespace {

QColor toQColor(const report::ColorSpec& color)
{
    // Colours marked as window text follow the application palette rather than a fixed value.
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
    // The transform is reset first, so scales from earlier pages do not multiply.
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
    paintReportPage(painter, document, document.page(index));
}

void paintReportPage(QPainter& painter, const report::Document& document, const report::Page& page)
{
    // Saves and restores the painter, so the caller's pen, font and hints are unchanged
    // afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(QRectF(QPointF(0, 0), reportPageSizePx(document)), Qt::white);

    // Fonts, metrics and colours are built once per call for every style, and each is indexed by
    // item.style.
    std::vector<QFont> fonts;
    std::vector<QFontMetricsF> metrics;
    std::vector<QColor> colors;
    for (const report::ItemStyle& style : document.styles()) {
        fonts.push_back(reportPaintingFont(style.font));
        metrics.emplace_back(fonts.back());
        colors.push_back(toQColor(style.color));
    }
    const report::TextMeasurer& measurer = qtTextMeasurer();
    int currentStyle = -1;
    for (const report::Item& item : page.items()) {
        const report::ItemStyle& style = document.styles()[item.style];
        if (item.kind == report::ItemKind::Line) {
            // The pen width comes from millimetres, and the flat cap makes the rule end exactly at
            // x and x + width. Replacing the pen forces the next text item to set its style again.
            QPen pen(colors[item.style], report::mmToPx(style.penWidthMm), Qt::SolidLine, Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(QPointF(px(item.x), px(item.y)), QPointF(px(item.x + item.width), px(item.y)));
            currentStyle = -1;
            continue;
        }
        // The font and pen change only when the style differs from the previous text item's.
        if (currentStyle != item.style) {
            painter.setFont(fonts[item.style]);
            painter.setPen(colors[item.style]);
            currentStyle = item.style;
        }
        const QString text = QString::fromStdString(page.utf8Text(item));
        // The line as wide as fitting measured it (condensed to its box when
        // wider), anchored on its aligned edge.
        const double natural = metrics[item.style].horizontalAdvance(text);
        const double left = px(item.x), right = px(item.x + item.width);
        // Whole items are measured by the UTF-8 call and all others by the cp1252 one.
        const double measured =
            item.whole ? measurer.widthUtf8(style.font, page.text(item)) : measurer.width(style.font, page.text(item));
        const double wanted = report::printedLineWidthPx(measured, item.width);
        // For a box from 100 to 300 and a wanted width of 150, right alignment starts the text at
        // 300 - 150 = 150. Centred alignment starts it at 200 - 75 = 125.
        const double anchor = style.alignment == report::Alignment::Right    ? right
                              : style.alignment == report::Alignment::Center ? (left + right) / 2
                                                                             : left;
        const double start = style.alignment == report::Alignment::Right    ? -wanted
                             : style.alignment == report::Alignment::Center ? -wanted / 2
                                                                            : 0;
        painter.save();
        // item.y is the top of the line, so the font's ascent moves the origin down to the
        // baseline.
        painter.translate(anchor + start, px(item.y) + metrics[item.style].ascent());
        // The stretch is skipped for text of zero width, which would otherwise divide by zero.
        if (natural > 0)
            painter.scale(wanted / natural, 1.0);
        painter.drawText(QPointF(0, 0), text);
        painter.restore();
    }
    painter.restore();
}

bool paintReportPages(QPainter& painter, QPagedPaintDevice& device, report::ReportPages& pages, std::size_t first,
                      std::size_t last, const std::function<bool()>& keepGoing)
{
    // `last` is inclusive and is clamped to the page count.
    for (std::size_t i = first; i <= last && i < pages.pageCount(); ++i) {
        // keepGoing is asked before each page, and a false answer stops painting with the result
        // false.
        if (keepGoing && !keepGoing())
            return false;
        // A new page is requested only between pages, since the device already starts on one.
        if (i > first && !device.newPage())
            return false;
        beginSheet(painter, device);
        paintReportPage(painter, pages.format(), pages.page(i));
    }
    return true;
}

FileResult<void> writeReportPdf(report::ReportPages& pages, const QString& path, const PdfProgress& progress)
{
    return report::writePdf(pages, qtTextMeasurer(), path.toStdString(), progress);
}

FileResult<void> writeReportPdf(const report::Document& document, const QString& path)
{
    // Wraps a document that is already built as pages for the PDF writer.
    report::DocumentPages pages(document);
    return writeReportPdf(pages, path);
}

} // namespace platform::qt
