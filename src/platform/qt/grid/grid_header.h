#pragma once
// The column headers of the grid: the header row above the data and the
// group-by box above it. A header can be clicked (sorting), resized, and
// dragged along the row, into the box, within it and back.
#include <QWidget>

#include "platform/grid/grid_column.h"

namespace platform::qt {

class GridWidget;

// A column's alignment as Qt draws it, centred vertically in its cell.
Qt::Alignment qtAlignment(grid::Alignment a);

// Draws one column header in its header style, with its sorting mark and,
// in the header row, its filter button.
void paintColumnHeader(QPainter& p, const GridWidget& grid, int column, const QRect& rect, bool filterButton);

class GridHeaderRow : public QWidget {
    Q_OBJECT
public:
    explicit GridHeaderRow(GridWidget* grid);

    // The rectangle of a column's filter button, in this widget.
    QRect filterButtonRect(int column) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    int resizeEdgeAt(int x) const;  // the column whose right edge is under x, or -1

    GridWidget* grid_;
    int pressedColumn_ = -1;
    int resizingColumn_ = -1;
    int resizeStartWidth_ = 0;
    QPoint pressPos_;
    bool dragging_ = false;
};

class GridGroupByBox : public QWidget {
    Q_OBJECT
public:
    explicit GridGroupByBox(GridWidget* grid);

    int preferredHeight() const;
    QRect itemRect(int level) const;
    // The level a column dropped at x takes.
    int levelAt(int x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    GridWidget* grid_;
    int pressedLevel_ = -1;
    QPoint pressPos_;
    bool dragging_ = false;
};

} // namespace platform::qt
