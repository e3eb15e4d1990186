#pragma once
// The grid on screen: the group-by box, the header row, the data area with
// its indicator column, group rows and group footers, and the footer row,
// all drawn from the grid engine. Only the lines in sight are drawn, so a
// register of a million rows scrolls as smoothly as a short one.
#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

#include "platform/grid/grid_view.h"

class QLabel;

namespace platform::qt {

class GridHeaderRow;
class GridGroupByBox;
class GridFooterRow;

class GridWidget : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit GridWidget(std::unique_ptr<grid::GridView> view, QWidget* parent = nullptr);
    ~GridWidget() override;

    grid::GridView& view() { return *view_; }
    const grid::GridView& view() const { return *view_; }

    static constexpr int kIndicatorWidth = 12;
    static constexpr int kIndentWidth = 16;  // per group level

    // Whether headers take their background from the desktop's native look;
    // without one, the header style's own background is used.
    static bool nativeHeaderLook() { return false; }

    int rowHeight() const { return rowHeight_; }
    int headerHeight() const { return headerHeight_; }
    int levels() const { return static_cast<int>(view_->groupColumns().size()); }
    int dataLeft() const { return kIndicatorWidth + levels() * kIndentWidth; }
    // Left edge of a header column in the coordinates of the data area and
    // header row; -1 when the column is not in the header row.
    int columnLeft(int column) const;
    // The header column under x, or -1.
    int columnAt(int x) const;

    QColor color(const grid::Color& c) const;
    QFont styleFont(int style) const;  // the default font for -1
    QColor styleBackground(int style) const;
    QColor styleText(int style) const;
    QFont defaultFont() const;

    int focusedColumn() const { return focusedColumn_; }
    int firstVisibleLine() const;
    int visibleLineCount() const;

    // A bar under the footer for the filter box; the widget places it and
    // shows it while it is not hidden by its owner.
    void setFilterBox(QWidget* box);

    // The parts around the data area, for what reads them out.
    GridGroupByBox* groupByBox() const { return groupBox_; }
    GridHeaderRow* headerRow() const { return header_; }
    QWidget* footerRow() const;
    QWidget* filterBox() const { return filterBox_; }

    // Shows a dragged header following the mouse (global position), or hides it.
    void showDragImage(int column, const QPoint& globalPos);
    void hideDragImage();
    // Ends a header drag at a global position: into the group-by box, the
    // header row, or nowhere.
    void dropColumn(int column, const QPoint& globalPos);

signals:
    // The filter button of a column header was pressed.
    void filterButtonClicked(int column);
    // The key that removes the filter was pressed.
    void filterRemoveRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void viewChanged(unsigned changes);
    void updateGeometries();
    void updateScrollBar();
    void ensureFocusedVisible();
    void moveFocus(std::size_t line);
    void paintLine(QPainter& p, std::size_t index, int y, bool focusShown, std::size_t focused);
    // The text a line shows in a column, where (the line drawn at `y`) and in
    // what font; `number` for columns of amounts and dates, and for sums.
    struct CellText {
        QRect rect;
        QFont font;
        QString text;
        bool number = false;
    };
    CellText lineCellText(const grid::Line& line, int column, int y) const;
    // F2, F4, F5, F6 with their modifiers; false for a combination that has no use.
    bool mouseOnlyKey(int key, Qt::KeyboardModifiers mods);
    bool showCutCellHint(const QPoint& pos, const QPoint& globalPos);
    void copyToClipboard();
    // The columns changed: a focused column that left the header (grouped
    // by) hands the focus to its nearest neighbour still shown.
    void keepFocusedColumnShown();

    std::unique_ptr<grid::GridView> view_;
    GridGroupByBox* groupBox_;
    GridHeaderRow* header_;
    GridFooterRow* footer_;
    QWidget* filterBox_ = nullptr;
    QLabel* dragImage_;
    int rowHeight_ = 18;
    int headerHeight_ = 20;
    int focusedColumn_ = -1;
    std::vector<int> shownColumns_;  // the header as it was before the last change
    std::size_t lastFocused_ = static_cast<std::size_t>(-1);
    bool focusShownPending_ = false;  // a look for a hidden current row is queued
};

} // namespace platform::qt
