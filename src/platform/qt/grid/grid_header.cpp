/*
 * Paints and handles the grid's column header row and its group-by box. paintColumnHeader draws
 * one header cell with caption, sort triangle and optional filter arrow, and both widgets use it.
 * GridHeaderRow turns mouse input into column resizing, dragging columns away, filter button
 * clicks and header clicks with Ctrl or Shift, and shows the full caption where it is cut.
 * GridGroupByBox lays the grouped columns out as a staircase, lets them be dragged elsewhere, and
 * reverses a group's order on click. In both widgets press, move and release share the pressed
 * position, pressed column or level, and a drag flag, cleared on left-button release.
 */
#include "platform/qt/grid/grid_header.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>
#include <QPainterPath>
#include <QToolTip>

#include "platform/grid/grid_texts.h"
#include "platform/qt/grid/grid_widget.h"
#include "platform/qt/app/cp1252_text.h"
#include "platform/qt/app/plain_hint.h"

namespace platform::qt {

namespace {

using grid::Alignment;
using grid::SortOrder;

// Pixels kept at a header's right end for the filter arrow, and just left of it for the sort
// triangle.
constexpr int kFilterButtonWidth = 12;
constexpr int kSortMarkWidth = 12;
// A press within this many pixels either side of a column's right edge starts a resize.
constexpr int kResizeMargin = 3;

void drawRaisedFrame(QPainter& p, const QRect& r, const QPalette& pal)
{
    qDrawShadePanel(&p, r, pal, false, 1);
}

// The caption is cut when it does not fit the room left for it.
QRect captionRect(const QRect& rect, bool sorted, bool filterButton)
{
    // Example: a 100-pixel header at x 0 with sort mark and filter button keeps 3 on the left and
    // 3+12+12 on the right, leaving a caption area from 3 to 72, 70 wide.
    return rect.adjusted(3, 0, -(3 + (sorted ? kSortMarkWidth : 0) + (filterButton ? kFilterButtonWidth : 0)), 0);
}

} // namespace

// Any alignment other than Right or Center falls back to left, always centred vertically.
Qt::Alignment qtAlignment(grid::Alignment a)
{
    switch (a) {
    case grid::Alignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case grid::Alignment::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Works from the right end inward: the filter arrow takes the last kFilterButtonWidth pixels, the
// sort mark the kSortMarkWidth before it, and the caption what captionRect leaves, elided on the
// right. The native header look paints the palette's button colour instead of the header style
// background. Painter state is saved and restored, so font, pen and antialiasing changes stay
// inside this call.
void paintColumnHeader(QPainter& p, const GridWidget& grid, int column, const QRect& rect, bool filterButton)
{
    const grid::ColumnDef& def = grid.view().column(column);
    const QPalette& pal = grid.palette();
    p.save();
    p.fillRect(rect, GridWidget::nativeHeaderLook() ? pal.color(QPalette::Button) : grid.styleBackground(def.headerStyle));
    drawRaisedFrame(p, rect, pal);

    const SortOrder sort = grid.view().sortOrder(column);
    const bool sorted = sort != SortOrder::None;
    p.setFont(grid.styleFont(def.headerStyle));
    p.setPen(grid.styleText(def.headerStyle));
    const QRect text = captionRect(rect, sorted, filterButton);
    const QString caption = fromCp1252(def.caption);
    p.drawText(text, qtAlignment(def.headerAlignment),
               p.fontMetrics().elidedText(caption, Qt::ElideRight, text.width()));

    // The sort mark's area ends where the filter button's begins.
    int right = rect.right() - (filterButton ? kFilterButtonWidth : 0);
    if (sorted) {
        // A small triangle pointing up (ascending) or down (descending).
        const QPointF c(right - kSortMarkWidth / 2.0, rect.center().y() + 0.5);
        QPainterPath mark;
        if (sort == SortOrder::Ascending) {
            mark.moveTo(c.x() - 4, c.y() + 2);
            mark.lineTo(c.x() + 4, c.y() + 2);
            mark.lineTo(c.x(), c.y() - 3);
        } else {
            mark.moveTo(c.x() - 4, c.y() - 2);
            mark.lineTo(c.x() + 4, c.y() - 2);
            mark.lineTo(c.x(), c.y() + 3);
        }
        mark.closeSubpath();
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(mark, grid.styleText(def.headerStyle));
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    if (filterButton) {
        // The filter button: a small drop-down arrow at the right end.
        const QRect b(rect.right() - kFilterButtonWidth + 1, rect.top() + 3, kFilterButtonWidth - 3, rect.height() - 6);
        const QPointF c = QRectF(b).center();
        QPainterPath arrow;
        arrow.moveTo(c.x() - 3, c.y() - 1.5);
        arrow.lineTo(c.x() + 3, c.y() - 1.5);
        arrow.lineTo(c.x(), c.y() + 1.5);
        arrow.closeSubpath();
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(arrow, grid.styleText(def.headerStyle));
    }
    p.restore();
}

// ---- Header row -------------------------------------------------------------

GridHeaderRow::GridHeaderRow(GridWidget* grid) : QWidget(grid), grid_(grid)
{
    // Mouse tracking lets moves without a pressed button change the cursor over resize edges.
    setMouseTracking(true);
    // paintEvent fills every pixel (lead area, headers and the rest of the row), so no background
    // needs clearing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Gives an empty rectangle when columnLeft is negative, so contains() is then false and no filter
// click can be raised.
QRect GridHeaderRow::filterButtonRect(int column) const
{
    const int left = grid_->columnLeft(column);
    if (left < 0) return {};
    const int w = grid_->view().columnWidth(column);
    return QRect(left + w - kFilterButtonWidth, 0, kFilterButtonWidth, height());
}

void GridHeaderRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    // Indicator and group indents: the view's default header look.
    const QRect lead(0, 0, grid_->dataLeft(), height());
    p.fillRect(lead, grid_->styleBackground(-1));
    drawRaisedFrame(p, QRect(0, 0, GridWidget::kIndicatorWidth, height()), pal);
    // Tracks the end of the last painted header so the remaining width is filled with the default
    // header background.
    int right = grid_->dataLeft();
    for (int column : grid_->view().headerColumns()) {
        const QRect r(grid_->columnLeft(column), 0, grid_->view().columnWidth(column), height());
        paintColumnHeader(p, *grid_, column, r, true);
        right = r.right() + 1;
    }
    if (right < width()) p.fillRect(QRect(right, 0, width() - right, height()), grid_->styleBackground(-1));
}

// Returns the first header column whose right edge lies within kResizeMargin of x, or -1; with an
// edge at 200, any x from 197 to 203 matches. The last header column is never matched.
int GridHeaderRow::resizeEdgeAt(int x) const
{
    for (int column : grid_->view().headerColumns()) {
        const int edge = grid_->columnLeft(column) + grid_->view().columnWidth(column);
        if (std::abs(x - edge) <= kResizeMargin && column != grid_->view().headerColumns().back()) return column;
    }
    return -1;
}

// A press on a resize edge records the start width and stops there; any other press remembers the
// column under the pointer, which may be -1, for a later drag or click.
void GridHeaderRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const int x = event->position().toPoint().x();
    pressPos_ = event->position().toPoint();
    dragging_ = false;
    resizingColumn_ = resizeEdgeAt(x);
    if (resizingColumn_ >= 0) {
        resizeStartWidth_ = grid_->view().columnWidth(resizingColumn_);
        return;
    }
    pressedColumn_ = grid_->columnAt(x);
}

void GridHeaderRow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (resizingColumn_ >= 0) {
        // The width follows the whole distance from the press, not the last step: a column 80 wide
        // pressed at x 300 and moved to 320 becomes 100.
        grid_->view().resizeColumn(resizingColumn_, resizeStartWidth_ + pos.x() - pressPos_.x());
        return;
    }
    // Without a pressed column the move only updates the cursor over resize edges.
    if (pressedColumn_ < 0) {
        setCursor(resizeEdgeAt(pos.x()) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
        return;
    }
    // A drag begins once the Manhattan distance reaches the platform's start-drag distance, so
    // small jitters during a click stay a click.
    if (!dragging_ && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) dragging_ = true;
    if (dragging_) grid_->showDragImage(pressedColumn_, mapToGlobal(pos));
}

// State is cleared before any early return so no gesture stays stuck. A drag drops the column; a
// release off the pressed column cancels the click; otherwise a release on the filter button opens
// the filter, and anywhere else is a header click.
void GridHeaderRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const int column = pressedColumn_;
    const bool dragged = dragging_;
    pressedColumn_ = -1;
    resizingColumn_ = -1;
    dragging_ = false;
    if (column < 0) return;
    if (dragged) {
        grid_->hideDragImage();
        grid_->dropColumn(column, mapToGlobal(pos));
        return;
    }
    if (grid_->columnAt(pos.x()) != column) return;
    if (filterButtonRect(column).contains(pos)) {
        emit grid_->filterButtonClicked(column);
        return;
    }
    using CM = grid::GridView::ClickModifier;
    const Qt::KeyboardModifiers mods = event->modifiers();
    // With both held, Ctrl wins over Shift.
    grid_->view().clickHeader(column, mods & Qt::ControlModifier ? CM::Ctrl
                                      : mods & Qt::ShiftModifier  ? CM::Shift
                                                                  : CM::None);
}

// The available room is measured with the same captionRect as painting, counting the filter
// button. Where no hint applies, any tooltip is hidden and the event is ignored yet still reported
// as handled.
bool GridHeaderRow::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // The whole caption as a hint, only where it is cut.
        auto* help = static_cast<QHelpEvent*>(event);
        const int column = grid_->columnAt(help->pos().x());
        if (column >= 0) {
            const grid::ColumnDef& def = grid_->view().column(column);
            const QRect r(grid_->columnLeft(column), 0, grid_->view().columnWidth(column), height());
            const QRect text = captionRect(r, grid_->view().sortOrder(column) != SortOrder::None, true);
            const QString caption = fromCp1252(def.caption);
            if (QFontMetrics(grid_->styleFont(def.headerStyle)).horizontalAdvance(caption) > text.width()) {
                QToolTip::showText(help->globalPos(), plainHint(caption), this, r);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

// ---- Group-by box -------------------------------------------------------------

namespace {
// Padding around the staircase, and the horizontal gap between one level's item and the next.
constexpr int kBoxMargin = 8;
constexpr int kItemGap = 10;
} // namespace

GridGroupByBox::GridGroupByBox(GridWidget* grid) : QWidget(grid), grid_(grid)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Each level after the first steps down half a header height. Example: header 20 with 3 levels
// gives 16+20+2*10 = 56; with no levels the box still keeps one header-high line for the hint, 36.
int GridGroupByBox::preferredHeight() const
{
    const int h = grid_->headerHeight();
    const int levels = grid_->levels();
    return levels == 0 ? h + 2 * kBoxMargin : 2 * kBoxMargin + h + (levels - 1) * (h / 2);
}

// x adds the design widths and gaps of the earlier levels, y steps half a header per level.
// Example: design widths 80 and 60 put level 2 at x 8+90+70 = 168.
QRect GridGroupByBox::itemRect(int level) const
{
    const auto& groups = grid_->view().groupColumns();
    const int h = grid_->headerHeight();
    int x = kBoxMargin;
    for (int i = 0; i < level; ++i) x += grid_->view().column(groups[i]).designWidth + kItemGap;
    return QRect(x, kBoxMargin + level * (h / 2), grid_->view().column(groups[level]).designWidth, h);
}

// Gives the first level whose item centre lies right of x, or the level count when x is beyond all
// of them.
int GridGroupByBox::levelAt(int x) const
{
    const int levels = grid_->levels();
    for (int level = 0; level < levels; ++level)
        if (x < itemRect(level).center().x()) return level;
    return levels;
}

void GridGroupByBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Dark));
    const auto& groups = grid_->view().groupColumns();
    // With no groups the box shows only the hint text.
    if (groups.empty()) {
        p.setFont(grid_->defaultFont());
        p.setPen(pal.color(QPalette::Midlight));
        p.drawText(rect().adjusted(kBoxMargin, 0, -kBoxMargin, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   fromCp1252(grid::gridText(grid::kGroupByBoxHint)));
        return;
    }
    // Connecting lines of the staircase, then the headers.
    p.setPen(pal.color(QPalette::Shadow));
    for (int level = 1; level < static_cast<int>(groups.size()); ++level) {
        const QRect a = itemRect(level - 1), b = itemRect(level);
        // Each connector drops from 6 pixels inside the upper item to the middle of the lower one,
        // then runs across to its left edge.
        const int x = a.left() + 6;
        p.drawLine(x, a.bottom() + 1, x, b.center().y());
        p.drawLine(x, b.center().y(), b.left() - 1, b.center().y());
    }
    for (int level = 0; level < static_cast<int>(groups.size()); ++level)
        paintColumnHeader(p, *grid_, groups[level], itemRect(level), false);
}

void GridGroupByBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    pressPos_ = event->position().toPoint();
    dragging_ = false;
    pressedLevel_ = -1;
    for (int level = 0; level < grid_->levels(); ++level)
        if (itemRect(level).contains(pressPos_)) pressedLevel_ = level;
}

void GridGroupByBox::mouseMoveEvent(QMouseEvent* event)
{
    // Only a press on an item can start a drag.
    if (pressedLevel_ < 0) return;
    const QPoint pos = event->position().toPoint();
    if (!dragging_ && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) dragging_ = true;
    if (dragging_) grid_->showDragImage(grid_->view().groupColumns()[pressedLevel_], mapToGlobal(pos));
}

// A drag drops the group's column where released; a plain click reverses that group's order even
// if the release falls outside the item.
void GridGroupByBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || pressedLevel_ < 0) return;
    const int column = grid_->view().groupColumns()[pressedLevel_];
    const bool dragged = dragging_;
    pressedLevel_ = -1;
    dragging_ = false;
    if (dragged) {
        grid_->hideDragImage();
        grid_->dropColumn(column, mapToGlobal(event->position().toPoint()));
        return;
    }
    grid_->view().reverseGroupOrder(column);
}

} // namespace platform::qt
