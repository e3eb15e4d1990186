/*
 * Shows a grid view's lines (data rows, group rows and group footers) in the viewport of a scroll
 * area, with the group-by box and header row placed above it and the footer row and an optional
 * filter box below it, in space reserved by viewport margins. The grid view owns the data, the
 * focused line, grouping and sorting. The widget forwards clicks and keys to the view, and the
 * view calls back through its changed hook into viewChanged, which re-lays out, repaints every
 * part and tells accessibility. The focused column is kept here, not in the view, and is moved to
 * a shown column whenever the header columns change. updateGeometries must run again after
 * anything that changes the heights of the parts or the width the columns fill.
 */
#include "platform/qt/grid/grid_widget.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <iterator>

#include "platform/grid/grid_texts.h"
#include "platform/qt/accessibility/accessibility.h"
#include "platform/qt/app/fonts.h"
#include "platform/qt/app/plain_hint.h"
#include "platform/qt/grid/grid_header.h"
#include "platform/qt/app/cp1252_text.h"
#include "platform/qt/grid/number_fit.h"

namespace platform::qt {

using grid::Alignment;
using grid::Line;
using grid::LineKind;

namespace {

// darker(115) divides the brightness by 1.15, so grid lines are about 13% darker than the
// palette's midlight.
QColor gridLineColor(const QPalette& pal) { return pal.color(QPalette::Midlight).darker(115); }

} // namespace

// The footer row under the data: the sums under the summed columns, in the
// footer style, always in sight.
class GridFooterRow : public QWidget {
public:
    // The paint event fills its whole rectangle, so Qt need not clear the background first.
    explicit GridFooterRow(GridWidget* grid) : QWidget(grid), grid_(grid) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    // Draws the footer background and a dark separating line along the top. Only summed columns
    // get a sunken cell; the others show just the background. The sum goes through shownNumber,
    // which is given the text width so that it can decide what to draw when the value does not
    // fit.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const grid::GridView& view = grid_->view();
        const int footerStyle = view.footerStyle();
        p.fillRect(rect(), grid_->styleBackground(footerStyle));
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(0, 0, width(), 0);
        p.setFont(grid_->styleFont(footerStyle));
        for (int column : view.headerColumns()) {
            const grid::ColumnDef& def = view.column(column);
            if (!def.summed) continue;
            const QRect cell = cellRect(column);
            // A sunken cell holds the sum.
            qDrawShadePanel(&p, cell, palette(), true, 1);
            p.setPen(grid_->styleText(footerStyle));
            const QRect text = textRect(column);
            p.drawText(text, qtAlignment(def.cellAlignment),
                       shownNumber(fromCp1252(view.footerText(column)), p.fontMetrics(), text.width()));
        }
    }

    // The footer starts at the left edge of the contents area, as the viewport does (its left
    // margin is 0), so the grid's columnAt can take this widget's x directly.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip) return QWidget::event(event);
        // A sum shown as overflow marks gives its whole value as the hint.
        auto* help = static_cast<QHelpEvent*>(event);
        const grid::GridView& view = grid_->view();
        const int column = grid_->columnAt(help->pos().x());
        if (column >= 0 && view.column(column).summed) {
            const QString sum = fromCp1252(view.footerText(column));
            const QRect text = textRect(column);
            // The fit is measured with the footer style's font, the same one paintEvent draws
            // with, so a hint appears exactly when the drawn sum was cut.
            if (!numberFits(sum, QFontMetrics(grid_->styleFont(view.footerStyle())), text.width())) {
                QToolTip::showText(help->globalPos(), plainHint(sum), this, text);
                return true;
            }
        }
        // Returning true after ignoring keeps the base class from showing a tooltip of its own.
        QToolTip::hideText();
        event->ignore();
        return true;
    }

private:
    // The cell sits 1 px inside the column's left edge, is 3 px narrower than the column and keeps
    // 3 px free above and below. Example: column left 20, width 80 and a footer 27 px high give
    // QRect(21, 3, 77, 21); textRect then pads it by 2 px on the left and 3 px on the right,
    // giving x 23 and width 72.
    QRect cellRect(int column) const
    {
        return QRect(grid_->columnLeft(column) + 1, 3, grid_->view().columnWidth(column) - 3, height() - 6);
    }
    QRect textRect(int column) const { return cellRect(column).adjusted(2, 0, -3, 0); }

    GridWidget* grid_;
};

// The children are parented to this widget, so Qt deletes them with it. They are created before
// the changed hook is set and before updateGeometries, because the first layout reads the group
// box's preferred height.
GridWidget::GridWidget(std::unique_ptr<grid::GridView> view, QWidget* parent)
    : QAbstractScrollArea(parent), view_(std::move(view))
{
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFont(defaultFont());
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    int cellHeight = 0, headHeight = 0;
    // Line heights come from the tallest font the columns use, over both content and header
    // styles.
    for (int c = 0; c < view_->columnCount(); ++c) {
        cellHeight = std::max(cellHeight, QFontMetrics(styleFont(view_->column(c).contentStyle)).height());
        headHeight = std::max(headHeight, QFontMetrics(styleFont(view_->column(c).headerStyle)).height());
    }
    // Example: content fonts 15 px and 13 px high, with a 14 px default font, give a row height of
    // 15 + 4 = 19.
    rowHeight_ = std::max(cellHeight, QFontMetrics(defaultFont()).height()) + 4;
    headerHeight_ = headHeight + 6;

    groupBox_ = new GridGroupByBox(this);
    header_ = new GridHeaderRow(this);
    footer_ = new GridFooterRow(this);
    dragImage_ = new QLabel(this);
    dragImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragImage_->hide();

    // The hook captures this, so it is valid only while the widget exists.
    view_->changed = [this](unsigned changes) { viewChanged(changes); };
    updateGeometries();
}

// The view outlives this body (it is destroyed with the members afterwards), so the hook is
// cleared to stop it calling back into a widget that is being torn down.
GridWidget::~GridWidget() { view_->changed = nullptr; }

QFont GridWidget::defaultFont() const { return desktopFont(QStringLiteral("MS Sans Serif"), 11); }

// Maps the view's colour roles onto the current palette. The Window and WindowText roles use Base
// and Text, the colours of editable content. A role not listed falls through to an invalid QColor.
QColor GridWidget::color(const grid::Color& c) const
{
    using Role = grid::Color::Role;
    const QPalette& pal = palette();
    switch (c.role) {
    case Role::Rgb: return QColor(QRgb(c.rgb));
    case Role::ThreeDLight: return pal.color(QPalette::Midlight);
    case Role::Window: return pal.color(QPalette::Base);
    case Role::WindowText: return pal.color(QPalette::Text);
    case Role::TooltipBase: return pal.color(QPalette::ToolTipBase);
    case Role::Highlight: return pal.color(QPalette::Highlight);
    case Role::HighlightText: return pal.color(QPalette::HighlightedText);
    case Role::ButtonFace: return pal.color(QPalette::Button);
    case Role::ButtonShadow: return pal.color(QPalette::Dark);
    }
    return {};
}

// An out-of-range style index falls back to the default font instead of reading past the style
// table.
QFont GridWidget::styleFont(int style) const
{
    if (style < 0 || style >= static_cast<int>(view_->styles().size())) return defaultFont();
    const grid::CellStyle& s = view_->styles()[style];
    QFont font = desktopFont(QString::fromStdString(s.fontFamily), s.fontPixelSize, s.bold);
    // The terminal face is a narrow one: its stand-in is condensed to about
    // its width, so that a date fits the column designed for it.
    if (QString::fromStdString(s.fontFamily).compare(QLatin1String("HE_TERMINAL"), Qt::CaseInsensitive) == 0)
        font.setStretch(84);
    return font;
}

// A negative style stands for the header style. The indicator strip is painted with -1, so it
// always matches the headers.
QColor GridWidget::styleBackground(int style) const
{
    if (style < 0) style = view_->headerStyle();
    if (style < 0 || style >= static_cast<int>(view_->styles().size())) return palette().color(QPalette::Midlight);
    return color(view_->styles()[style].background);
}

QColor GridWidget::styleText(int style) const
{
    if (style < 0 || style >= static_cast<int>(view_->styles().size())) return palette().color(QPalette::WindowText);
    return color(view_->styles()[style].textColor);
}

// Adds up the widths of the shown columns from dataLeft until it reaches the column. Example:
// dataLeft 20 and widths 50 and 70 put the second column's left edge at 70. A column that is not
// in the header yields -1.
int GridWidget::columnLeft(int column) const
{
    int x = dataLeft();
    for (int c : view_->headerColumns()) {
        if (c == column) return x;
        x += view_->columnWidth(c);
    }
    return -1;
}

// Each column covers the half-open range [left, left + width). Any x left of the data, or right of
// the last column, yields -1.
int GridWidget::columnAt(int x) const
{
    int left = dataLeft();
    for (int c : view_->headerColumns()) {
        const int w = view_->columnWidth(c);
        if (x >= left && x < left + w) return c;
        left += w;
    }
    return -1;
}

QWidget* GridWidget::footerRow() const { return footer_; }

int GridWidget::firstVisibleLine() const { return verticalScrollBar()->value(); }

// Only whole rows count, and the minimum of 1 keeps the page step and scroll range sensible when
// the viewport is shorter than one row. Example: a 100 px viewport with 19 px rows gives 5.
int GridWidget::visibleLineCount() const { return std::max(1, viewport()->height() / rowHeight_); }

// The old box stops being watched. The new one is reparented to this widget so that
// updateGeometries can place it in the bottom margin.
void GridWidget::setFilterBox(QWidget* box)
{
    if (filterBox_) filterBox_->removeEventFilter(this);
    filterBox_ = box;
    if (box) {
        box->setParent(this);
        box->installEventFilter(this);
    }
    updateGeometries();
}

bool GridWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The filter box comes and goes with the filter: the data area makes room.
    if (watched == filterBox_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        updateGeometries();
    // The event is only observed and is passed on unchanged.
    return QAbstractScrollArea::eventFilter(watched, event);
}

// ---- Geometry ---------------------------------------------------------------

void GridWidget::updateGeometries()
{
    // Stacks, from the top: group box, header row, viewport (through the margins), footer, filter
    // box. The header and footer exclude the vertical scroll bar's width so that their columns
    // line up with the viewport's, while the group box and filter box span the full width.
    // Example: a 300 px contents area starting at 0 with 19 px rows gives a 27 px footer at y 273
    // when no filter box is shown.
    const QRect area = contentsRect();
    const int boxHeight = groupBox_->preferredHeight();
    const int footerHeight = rowHeight_ + 8;
    const int filterHeight = filterBox_ && !filterBox_->isHidden() ? filterBox_->sizeHint().height() : 0;
    setViewportMargins(0, boxHeight + headerHeight_, 0, footerHeight + filterHeight);
    const int width = area.width() - (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0);
    groupBox_->setGeometry(area.left(), area.top(), area.width(), boxHeight);
    header_->setGeometry(area.left(), area.top() + boxHeight, width, headerHeight_);
    const int footerTop = area.bottom() + 1 - footerHeight - filterHeight;
    footer_->setGeometry(area.left(), footerTop, width, footerHeight);
    if (filterBox_) filterBox_->setGeometry(area.left(), footerTop + footerHeight, area.width(), filterHeight);
    // The view is told the width left for columns once the indicator and indent area are taken
    // out, never less than 0.
    view_->setAvailableWidth(std::max(0, width - dataLeft()));
    updateScrollBar();
}

void GridWidget::updateScrollBar()
{
    // Scroll bars take int ranges, so a larger line count is clamped to INT32_MAX.
    const int lines = static_cast<int>(std::min<std::size_t>(view_->lineCount(), INT32_MAX));
    const int page = visibleLineCount();
    // The range stops one page before the end so that the last page is full. Example: 50 lines
    // with a page of 10 give 0 to 40.
    verticalScrollBar()->setRange(0, std::max(0, lines - page));
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(1);
}

void GridWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateGeometries();
}

// The deltas are ignored: painting reads the first line from the scroll bar value, so a full
// repaint is enough.
void GridWidget::scrollContentsBy(int, int)
{
    viewport()->update();
    // Also notifies accessibility that the visible rows changed.
    accessibility::gridScrolled(this);
}

bool GridWidget::viewportEvent(QEvent* event)
{
    // The scroll bar appearing or going changes the width the columns fill.
    if (event->type() == QEvent::Resize) updateGeometries();
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (!showCutCellHint(help->pos(), help->globalPos())) {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool GridWidget::showCutCellHint(const QPoint& pos, const QPoint& globalPos)
{
    // A number shown as overflow marks, or a text cut, gives its whole value as the hint.
    if (pos.y() < 0) return false;
    // The row under the cursor is the first visible line plus the cursor's y divided by the row
    // height. The row's top is then rebuilt as that quotient times the row height, so the
    // rectangle matches the one paintLine used.
    const std::size_t index = static_cast<std::size_t>(firstVisibleLine() + pos.y() / rowHeight_);
    const int column = columnAt(pos.x());
    if (index >= view_->lineCount() || column < 0) return false;
    const CellText cell = lineCellText(view_->line(index), column, pos.y() / rowHeight_ * rowHeight_);
    // numberFits measures texts as well as numbers, so any cell whose text is cut, or empty,
    // decides here whether a hint shows.
    if (cell.text.isEmpty() || numberFits(cell.text, QFontMetrics(cell.font), cell.rect.width())) return false;
    QToolTip::showText(globalPos, plainHint(cell.text), viewport(), cell.rect);
    return true;
}

// Returns the text rectangle, font, text and number flag that paintLine and the hint both use for
// one cell. Data cells are padded 3 px on each side, and any non-text field counts as a number.
// Group footers return only summed columns. Group rows, and unsummed footer columns, return an
// empty CellText.
GridWidget::CellText GridWidget::lineCellText(const Line& line, int column, int y) const
{
    const grid::ColumnDef& def = view_->column(column);
    const QRect cell(columnLeft(column), y, view_->columnWidth(column), rowHeight_);
    switch (line.kind) {
    case LineKind::Data:
        return {cell.adjusted(3, 0, -3, 0), styleFont(def.contentStyle),
                QString::fromStdString(view_->cellTextUtf8(line.row, column)),
                view_->columnType(column) != FieldType::Text};
    case LineKind::GroupFooter:
        if (!def.summed) break;
        return {cell.adjusted(3, 1, -4, -2), defaultFont(), fromCp1252(view_->groupFooterText(line, column)), true};
    case LineKind::Group: break;
    }
    return {};
}

void GridWidget::viewChanged(unsigned changes)
{
    // A full re-layout is needed only when the group box must change height or the columns
    // changed; otherwise only the scroll range is updated.
    if (changes & (grid::GridView::LinesChanged | grid::GridView::ColumnsChanged)) {
        if (groupBox_->height() != groupBox_->preferredHeight() || (changes & grid::GridView::ColumnsChanged))
            updateGeometries();
        else
            updateScrollBar();
    }
    // A row the filter hides may have become current (a modify that took it
    // out, a command's cursor restored): once the change is over, the grid
    // focuses the nearest row it shows, so that the commands act on it.
    if ((changes & (grid::GridView::LinesChanged | grid::GridView::FocusChanged)) && !focusShownPending_) {
        // The flag coalesces several changes in one pass into a single deferred call. The zero
        // timer runs it after the current change has finished.
        focusShownPending_ = true;
        QTimer::singleShot(0, this, [this] {
            focusShownPending_ = false;
            view_->focusShownRow();
        });
    }
    if (changes & grid::GridView::FocusChanged) {
        const std::size_t focused = view_->focusedLine();
        // Scrolls only when the focused line really moved, so a focus notice for the same line
        // does not undo the user's own scrolling.
        if (focused != lastFocused_) {
            lastFocused_ = focused;
            ensureFocusedVisible();
        }
    }
    if (focusedColumn_ < 0 || (changes & grid::GridView::ColumnsChanged)) keepFocusedColumnShown();
    // All four parts repaint, because any change can affect headers, sums and rows.
    groupBox_->update();
    header_->update();
    footer_->update();
    viewport()->update();
    accessibility::gridChanged(this, changes);
}

// When the focused column leaves the header, picks the first still-shown column that came after it
// in the previous order, else the nearest one before it, else the first header column, or -1 when
// no column is shown. Example: the previous order is [1, 4, 2] and the header is now [1, 2]; with
// column 4 focused, the search after it finds 2.
void GridWidget::keepFocusedColumnShown()
{
    const std::vector<int>& header = view_->headerColumns();
    const auto shown = [&header](int column) { return std::find(header.begin(), header.end(), column) != header.end(); };
    if (!shown(focusedColumn_)) {
        int nearest = header.empty() ? -1 : header.front();
        const auto was = std::find(shownColumns_.begin(), shownColumns_.end(), focusedColumn_);
        if (was != shownColumns_.end()) {
            // The one after it first, as where a column leaves the next one takes its place.
            const auto after = std::find_if(was + 1, shownColumns_.end(), shown);
            // The reverse iterator made from was starts at the element just before was, so the
            // search walks backwards from the column that left.
            const auto before = std::find_if(std::make_reverse_iterator(was), shownColumns_.rend(), shown);
            if (after != shownColumns_.end()) nearest = *after;
            else if (before != shownColumns_.rend()) nearest = *before;
        }
        focusedColumn_ = nearest;
    }
    shownColumns_ = header;
}

void GridWidget::ensureFocusedVisible()
{
    const std::size_t focused = view_->focusedLine();
    if (focused == kNoPosition) return;
    const int first = firstVisibleLine();
    const int page = visibleLineCount();
    const int line = static_cast<int>(focused);
    if (line < first) verticalScrollBar()->setValue(line);
    else if (line >= first + page) verticalScrollBar()->setValue(line - page + 1);
}

// ---- Drawing ----------------------------------------------------------------

void GridWidget::paintEvent(QPaintEvent*)
{
    // The row highlight depends on keyboard focus, so it is read once per paint and passed to
    // every line.
    QPainter p(viewport());
    const QPalette& pal = palette();
    const QRect area = viewport()->rect();
    p.fillRect(area, pal.color(QPalette::Base));
    const std::size_t count = view_->lineCount();
    // With no lines, the no-data message is centred in the area right of the indicator strip, and
    // the strip is still painted to the bottom.
    if (count == 0) {
        p.setFont(defaultFont());
        p.setPen(pal.color(QPalette::Text));
        p.drawText(area.adjusted(dataLeft(), 0, 0, 0).adjusted(0, 0, 0, -area.height() / 2).adjusted(0, 0, 0, area.height() / 2),
                   Qt::AlignCenter, fromCp1252(grid::gridText(grid::kNoDataText)));
        p.fillRect(QRect(0, 0, kIndicatorWidth, area.height()), styleBackground(-1));
        return;
    }
    const std::size_t first = static_cast<std::size_t>(firstVisibleLine());
    const std::size_t focused = view_->focusedLine();
    const bool focusShown = hasFocus();
    int y = 0;
    // Lines are drawn from the first visible one until the viewport's height is filled. The last
    // drawn row may be partly cut off.
    for (std::size_t i = first; i < count && y < area.height(); ++i, y += rowHeight_)
        paintLine(p, i, y, focusShown, focused);
    // Below the last line only the indicator strip is painted; the rest keeps the base colour
    // filled above.
    if (y < area.height()) p.fillRect(QRect(0, y, kIndicatorWidth, area.height() - y), styleBackground(-1));
}

// Draws one line at height y. Every line gets the indicator cell and the indent fill, then a group
// row, a group footer or the data cells. right is the right edge of the last shown column, so
// group rows and footers stop where the columns do.
void GridWidget::paintLine(QPainter& p, std::size_t index, int y, bool focusShown, std::size_t focused)
{
    const QPalette& pal = palette();
    const Line line = view_->line(index);
    const bool isFocused = index == focused;
    const bool highlighted = isFocused && focusShown;
    const QColor lines = gridLineColor(pal);
    const int right = dataLeft() + [this] {
        int w = 0;
        for (int c : view_->headerColumns()) w += view_->columnWidth(c);
        return w;
    }();
    const QColor groupBack = pal.color(QPalette::Button);

    // Indicator column, with a mark on the focused line.
    const QRect indicator(0, y, kIndicatorWidth, rowHeight_);
    p.fillRect(indicator, styleBackground(-1));
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(indicator.topLeft(), indicator.bottomLeft());
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(indicator.topRight(), indicator.bottomRight());
    p.drawLine(indicator.bottomLeft(), indicator.bottomRight());
    if (isFocused) {
        const QPoint c = indicator.center();
        // The mark is a small triangle pointing right, 8 px tall and centred in the indicator
        // cell.
        const QPoint tri[3] = {QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)};
        p.setPen(Qt::NoPen);
        p.setBrush(pal.color(QPalette::WindowText));
        p.drawPolygon(tri, 3);
        p.setBrush(Qt::NoBrush);
    }

    // The indents of the enclosing groups.
    const int indentLevels = line.kind == LineKind::Data ? line.level : line.level + (line.kind == LineKind::GroupFooter ? 1 : 0);
    if (indentLevels > 0) p.fillRect(QRect(kIndicatorWidth, y, indentLevels * kIndentWidth, rowHeight_), groupBack);

    if (line.kind == LineKind::Group) {
        const int x = kIndicatorWidth + line.level * kIndentWidth;
        const QRect row(x, y, right - x, rowHeight_);
        p.fillRect(row, highlighted ? pal.color(QPalette::Highlight) : groupBack);
        // The expand button: a small box with plus or minus.
        const QRect button(x + (kIndentWidth - 9) / 2, y + (rowHeight_ - 9) / 2, 8, 8);
        p.fillRect(button, pal.color(QPalette::Base));
        p.setPen(pal.color(QPalette::Dark));
        p.drawRect(button);
        p.setPen(pal.color(QPalette::Text));
        p.drawLine(button.left() + 2, button.center().y(), button.right() - 2, button.center().y());
        // The horizontal stroke is always drawn; adding the vertical one when the group is
        // collapsed turns it into a plus.
        if (!view_->expanded(line)) p.drawLine(button.center().x(), button.top() + 2, button.center().x(), button.bottom() - 2);
        p.setFont(defaultFont());
        p.setPen(highlighted ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText));
        p.drawText(row.adjusted(kIndentWidth + 2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, fromCp1252(view_->groupText(line)));
        p.setPen(lines);
        p.drawLine(x, row.bottom(), right - 1, row.bottom());
        if (highlighted) {
            p.setPen(QPen(pal.color(QPalette::HighlightedText), 1, Qt::DotLine));
            // The dotted focus frame starts after the indent cell, so it leaves the expand box
            // out.
            p.drawRect(row.adjusted(kIndentWidth, 0, -1, -1));
        }
        return;
    }

    if (line.kind == LineKind::GroupFooter) {
        const int x = kIndicatorWidth + (line.level + 1) * kIndentWidth;
        p.fillRect(QRect(x, y, right - x, rowHeight_), groupBack);
        p.setFont(defaultFont());
        for (int column : view_->headerColumns()) {
            const grid::ColumnDef& def = view_->column(column);
            if (!def.summed) continue;
            const CellText sum = lineCellText(line, column, y);
            // The sunken panel reaches 2 px beyond the text rectangle on each side, matching the
            // footer's padding.
            const QRect cell = sum.rect.adjusted(-2, 0, 2, 0);
            if (!sum.text.isEmpty()) {
                // A sunken cell holds the sum, as in the footer.
                qDrawShadePanel(&p, cell, pal, true, 1);
            }
            p.setPen(pal.color(QPalette::WindowText));
            p.drawText(sum.rect, qtAlignment(def.cellAlignment), shownNumber(sum.text, p.fontMetrics(), sum.rect.width()));
        }
        p.setPen(lines);
        p.drawLine(x, y + rowHeight_ - 1, right - 1, y + rowHeight_ - 1);
        return;
    }

    // The highlight fills each cell of the focused row when the grid has focus. Numbers and texts
    // are shortened by different helpers to fit the padded rectangle.
    for (int column : view_->headerColumns()) {
        const grid::ColumnDef& def = view_->column(column);
        const QRect cell(columnLeft(column), y, view_->columnWidth(column), rowHeight_);
        p.fillRect(cell, highlighted ? pal.color(QPalette::Highlight) : styleBackground(def.contentStyle));
        const CellText shown = lineCellText(line, column, y);
        p.setFont(shown.font);
        p.setPen(highlighted ? pal.color(QPalette::HighlightedText) : styleText(def.contentStyle));
        p.drawText(shown.rect, qtAlignment(def.cellAlignment) | Qt::TextSingleLine,
                   shown.number ? shownNumber(shown.text, p.fontMetrics(), shown.rect.width())
                                : shownText(shown.text, p.fontMetrics(), shown.rect.width()));
        p.setPen(lines);
        p.drawLine(cell.topRight(), cell.bottomRight());
        p.drawLine(cell.bottomLeft(), cell.bottomRight());
        // Only the focused cell of the highlighted row gets the dotted frame, drawn inside the
        // grid lines.
        if (highlighted && column == focusedColumn_) {
            p.setPen(QPen(pal.color(QPalette::HighlightedText), 1, Qt::DotLine));
            p.drawRect(cell.adjusted(0, 0, -2, -2));
        }
    }
}

// ---- Dragging headers -----------------------------------------------------------

void GridWidget::showDragImage(int column, const QPoint& globalPos)
{
    // The image is rendered once, while the label is hidden, and then only moved for the rest of
    // the drag. Its width is capped at 200 px, and a zero-width column gets 80 px.
    if (dragImage_->isHidden()) {
        QPixmap pix(view_->columnWidth(column) > 0 ? std::min(view_->columnWidth(column), 200) : 80, headerHeight_);
        QPainter p(&pix);
        paintColumnHeader(p, *this, column, pix.rect(), false);
        p.end();
        dragImage_->setPixmap(pix);
        dragImage_->resize(pix.size());
        dragImage_->show();
        dragImage_->raise();
    }
    // The image is centred on the cursor. The label lets mouse events through, so it does not take
    // the events under the cursor.
    dragImage_->move(mapFromGlobal(globalPos) - QPoint(dragImage_->width() / 2, dragImage_->height() / 2));
}

void GridWidget::hideDragImage() { dragImage_->hide(); }

// Dropping inside the group box groups the column at the level found at the drop point.
void GridWidget::dropColumn(int column, const QPoint& globalPos)
{
    const bool grouped = std::find(view_->groupColumns().begin(), view_->groupColumns().end(), column) !=
                         view_->groupColumns().end();
    const QPoint inBox = groupBox_->mapFromGlobal(globalPos);
    if (groupBox_->rect().contains(inBox)) {
        view_->groupBy(column, groupBox_->levelAt(inBox.x()));
        return;
    }
    const QPoint inHeader = header_->mapFromGlobal(globalPos);
    // The header row, or near enough to it below, takes the column back.
    if (inHeader.y() >= 0 && inHeader.y() < header_->height() + rowHeight_ && inHeader.x() >= 0 &&
        inHeader.x() < header_->width()) {
        // The new index counts the other shown columns whose midpoint lies left of the drop point.
        // Example: A at 20 (width 60), B at 80 (width 40) and C dropped at x 90: A's midpoint 50
        // counts, B's midpoint 100 stops, so C goes to index 1.
        int index = 0;
        for (int c : view_->headerColumns()) {
            if (c == column) continue;
            if (inHeader.x() < columnLeft(c) + view_->columnWidth(c) / 2) break;
            ++index;
        }
        // A grouped column returns to the header at that index; a shown one is moved there.
        if (grouped) view_->ungroup(column, index);
        else view_->moveColumn(column, index);
    }
    // Anywhere else: nothing; a column cannot be dragged away to hide it.
}

// ---- Mouse and keyboard -----------------------------------------------------------

void GridWidget::mousePressEvent(QMouseEvent* event)
{
    // Any button takes the focus, but only the left button moves it.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    // Mouse events of the viewport arrive here in its coordinates.
    const QPoint pos = event->position().toPoint();
    if (!viewport()->rect().contains(pos)) return;
    const std::size_t index = static_cast<std::size_t>(firstVisibleLine() + pos.y() / rowHeight_);
    if (index >= view_->lineCount()) return;
    const Line line = view_->line(index);
    // A click in the expand cell of a group row focuses the row and toggles it. A click elsewhere
    // on the row only focuses it.
    if (line.kind == LineKind::Group) {
        const int x = kIndicatorWidth + line.level * kIndentWidth;
        if (pos.x() >= x && pos.x() < x + kIndentWidth) {
            moveFocus(index);
            view_->setExpanded(index, !view_->expanded(line));
            return;
        }
    }
    const int column = columnAt(pos.x());
    // A click beside the columns keeps the previous focused column.
    if (column >= 0) focusedColumn_ = column;
    moveFocus(index);
}

void GridWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // No double-click action: a second press is an ordinary press.
    mousePressEvent(event);
}

void GridWidget::moveFocus(std::size_t line)
{
    // nextFocusableLine may return kNoPosition when there is nowhere to go; that, and any index
    // past the end, leaves the focus as it is.
    if (line == kNoPosition || line >= view_->lineCount()) return;
    view_->focusLine(line);
    // The focused line is recorded here so that a FocusChanged for it does not scroll a second
    // time in viewChanged.
    lastFocused_ = view_->focusedLine();
    ensureFocusedVisible();
    viewport()->update();
    accessibility::gridFocusMoved(this);
}

void GridWidget::copyToClipboard()
{
    const std::string text = view_->copyText();
    // The view's text is converted from Windows-1252. An empty copy leaves the clipboard
    // untouched.
    if (!text.empty()) QApplication::clipboard()->setText(fromCp1252(text));
}

void GridWidget::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier is dropped so that keypad arrows and Delete match the plain keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const std::size_t focused = view_->focusedLine();
    const int page = visibleLineCount();
    switch (event->key()) {
    case Qt::Key_Delete:
        // Deleting in the grid asks nothing; the main window's command does.
        if (mods == Qt::NoModifier || mods == Qt::ControlModifier) view_->deleteFocused();
        return;
    case Qt::Key_Insert:
        if (mods == Qt::ControlModifier) copyToClipboard();
        return;  // inserting is off
    case Qt::Key_C:
        if (mods == Qt::ControlModifier) copyToClipboard();
        return;
    case Qt::Key_F2:
    case Qt::Key_F4:
    case Qt::Key_F5:
    case Qt::Key_F6:
        // A function key combination that mouseOnlyKey does not handle goes on to the base class.
        if (!mouseOnlyKey(event->key(), mods)) QAbstractScrollArea::keyPressEvent(event);
        return;
    case Qt::Key_Up: moveFocus(view_->nextFocusableLine(focused, -1)); return;
    case Qt::Key_Down:
        // Alt+Down opens the focused column's filter, as F4 does.
        if (mods == Qt::AltModifier) {
            mouseOnlyKey(Qt::Key_F4, Qt::NoModifier);
            return;
        }
        // Without a focused line, the step is 0 from kNoPosition, and the view chooses where to
        // start.
        moveFocus(view_->nextFocusableLine(focused, focused == kNoPosition ? 0 : 1)); return;
    case Qt::Key_PageUp: moveFocus(view_->nextFocusableLine(focused, -page)); return;
    case Qt::Key_PageDown: moveFocus(view_->nextFocusableLine(focused, page)); return;
    // Step 0 from the first or last line lands on the nearest focusable line there.
    case Qt::Key_Home: moveFocus(view_->nextFocusableLine(0, 0)); return;
    case Qt::Key_End:
        if (view_->lineCount() > 0) moveFocus(view_->nextFocusableLine(view_->lineCount() - 1, 0));
        return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool right = event->key() == Qt::Key_Right;
        // On a group row, Right expands and Left collapses; neither moves the focused column.
        if (focused != kNoPosition && view_->line(focused).kind == LineKind::Group) {
            // On a group row the arrows open and close the group.
            view_->setExpanded(focused, right);
            return;
        }
        const auto& header = view_->headerColumns();
        auto it = std::find(header.begin(), header.end(), focusedColumn_);
        // Left and Right stop at the ends of the header and do nothing when the focused column is
        // not shown.
        if (it == header.end()) return;
        if (right && it + 1 != header.end()) focusedColumn_ = *(it + 1);
        if (!right && it != header.begin()) focusedColumn_ = *(it - 1);
        viewport()->update();
        accessibility::gridFocusMoved(this);
        return;
    }
    default:
        // No incremental find and no editing: other keys go up the chain.
        QAbstractScrollArea::keyPressEvent(event);
    }
}

// Keys for what the headers, the filter buttons and the group-by box do
// under the mouse, on the focused column, so that the keyboard alone (and a
// screen reader with it) reaches them; each says what it did.
bool GridWidget::mouseOnlyKey(int key, Qt::KeyboardModifiers mods)
{
    using accessibility::gridSay;
    // Each handled key returns true and is consumed; false sends the key to the base class.
    const auto& header = view_->headerColumns();
    const bool columnShown = std::find(header.begin(), header.end(), focusedColumn_) != header.end();
    const auto caption = [this](int column) { return fromCp1252(view_->column(column).caption); };
    switch (key) {
    // F2 speaks the footer row's accessible name, so the sums can be heard.
    case Qt::Key_F2: {
        if (mods != Qt::NoModifier) return false;
        QAccessibleInterface* footer = QAccessible::queryAccessibleInterface(footerRow());
        if (footer) gridSay(this, footer->text(QAccessible::Name));
        return true;
    }
    case Qt::Key_F4:
        // Shift+F4 asks for the filter to be removed whether or not a column is focused.
        if (mods == Qt::NoModifier && columnShown) emit filterButtonClicked(focusedColumn_);
        else if (mods == Qt::ShiftModifier) emit filterRemoveRequested();
        else return false;
        return true;
    case Qt::Key_F5: {
        // With no shown column focused, plain F5 is consumed silently, while modified F5 is passed
        // on.
        if (!columnShown) return mods == Qt::NoModifier;
        using Click = grid::GridView::ClickModifier;
        if (mods == Qt::NoModifier) view_->clickHeader(focusedColumn_, Click::None);
        else if (mods == Qt::ShiftModifier) view_->clickHeader(focusedColumn_, Click::Shift);
        else if (mods == Qt::ControlModifier) view_->clickHeader(focusedColumn_, Click::Ctrl);
        else return false;
        // Every sort column and its direction is announced after the click, not just the one
        // clicked.
        QStringList sorted;
        for (int column : view_->sortColumns())
            sorted << caption(column) + (view_->sortOrder(column) == grid::SortOrder::Descending
                                             ? QStringLiteral(" decrescente")
                                             : QStringLiteral(" crescente"));
        gridSay(this, sorted.isEmpty() ? QStringLiteral("Nessun ordinamento")
                                       : QStringLiteral("Ordinamento: ") + sorted.join(QStringLiteral(", ")));
        return true;
    }
    case Qt::Key_F6: {
        if (mods == Qt::NoModifier) {
            if (!columnShown) return true;
            // Grouping by levels() adds the column as the new innermost level.
            view_->groupBy(focusedColumn_, levels());
        } else if (mods == Qt::ShiftModifier) {
            if (levels() == 0) return true;
            // The focused group row's column, else the innermost level.
            const std::size_t focused = view_->focusedLine();
            int level = levels() - 1;
            if (focused != kNoPosition && view_->line(focused).kind == LineKind::Group) level = view_->line(focused).level;
            // The ungrouped column goes back to the end of the header.
            view_->ungroup(view_->groupColumns()[static_cast<std::size_t>(level)], static_cast<int>(header.size()));
        } else {
            return false;
        }
        QStringList grouped;
        // The announcement lists every grouping level, outermost first.
        for (int column : view_->groupColumns()) grouped << caption(column);
        gridSay(this, grouped.isEmpty() ? QStringLiteral("Nessun raggruppamento")
                                        : QStringLiteral("Raggruppamento: ") + grouped.join(QStringLiteral(", ")));
        return true;
    }
    default: return false;
    }
}

// The row highlight depends on focus, so the viewport repaints when focus arrives or leaves.
void GridWidget::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    accessibility::gridFocusMoved(this, true);
}

void GridWidget::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
    // Forgets the cell told last: back in the grid, its message is not told again.
    accessibility::gridFocusMoved(this);
}

} // namespace platform::qt
