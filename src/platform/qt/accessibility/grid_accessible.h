#pragma once
// The grid as a screen reader sees it: a table whose rows are the lines the
// grid shows (data rows, group rows, group footers) and whose columns are the
// header columns, with its column headers (each with its filter button), and
// beside them the group-by box, the footer with its sums and the filter box.
// Cells are positions (line, header position) whose text is read from the
// view whenever asked; when the lines change or scroll, the cells are made
// anew, so that a client holding old ones never takes them for new lines.
// The table counts every line of the register as a row and a cell tells its
// line as its row, but only the cells of the lines on screen are children:
// a reader walking the children (flat review) costs the same at a million
// lines as at sixty.
#include <QAccessibleWidget>
#include <QPointer>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::qt {

class GridWidget;

namespace accessibility {

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(GridWidget* grid);
    ~GridAccessible() override;

    GridWidget* grid() const;

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    // The parts that are no widgets of their own, made once and kept while
    // the columns stay as they are.
    enum class Part : std::uint8_t { Cell, Header, FilterButton, FooterSum, GroupItem };
    // Cell: a = line, b = header position. Header and FilterButton: a = header
    // position. FooterSum: a = column. GroupItem: a = group level.
    QAccessibleInterface* part(Part kind, int a, int b = 0) const;
    // Drops every part made so far (the columns changed, or too many were asked for).
    void forgetParts();

    // The focused cell as (line, header position); line -1 when none.
    std::pair<int, int> focusedCell() const;
    // A cell's child index; -1 for a line off screen.
    int cellIndex(int line, int position) const;
    // The lines whose cells are children: the first and how many.
    int firstShownLine() const;
    int shownLineCount() const;
    int headerIndex(int position) const;

    // Tells the focused cell to screen readers when it is not the one told
    // last, and then a message waiting to be said.
    void announceFocus(bool always);
    // Has a screen reader speak a message (a filter set, a sort order, the
    // totals): at once when the focused cell was told, else after it.
    void say(const QString& message);
    // The message said last while its cell keeps the focus.
    const QString& told() const { return told_; }
    // The lines or what they show changed, or others came into sight.
    void contentChanged();

private:
    void tellPending();

    QList<QWidget*> besideWidgets() const;

    mutable std::unordered_map<std::uint64_t, QAccessible::Id> parts_;
    std::pair<int, int> announced_{-1, -1};
    QString pending_;
    QString told_;
};

// A strip beside the data whose children are parts of the grid: the footer
// with a static text per summed column, or the group-by box with a button
// per grouped column, in level order.
class GridStripAccessible : public QAccessibleWidget {
public:
    enum class Kind { Footer, GroupByBox };
    GridStripAccessible(QWidget* strip, GridWidget* grid, Kind kind);

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

private:
    // What names each child: the summed header columns, or the group levels.
    std::vector<int> keys() const;

    QPointer<GridWidget> grid_;
    Kind kind_;
};

// The table interface of a grid, made when missing.
GridAccessible* gridAccessible(GridWidget* grid);

} // namespace accessibility
} // namespace platform::qt
