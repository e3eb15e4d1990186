/*
 * Exposes the grid widget to screen readers as a table. Its children are, in order, the widgets
 * beside it (group-by box, footer row, and the filter box when there is one), one header per shown
 * column, then the cells of the lines on screen, row by row. Headers, cells, filter buttons,
 * footer sums and group items are not widgets: GridAccessible::part makes GridPart objects keyed
 * by kind and position, registers them with QAccessible and reuses them until forgetParts deletes
 * them all. Each part keeps only its grid and position and asks the grid's view for text, state
 * and geometry when asked. announceFocus, say and tellPending send focus events and hang a pending
 * message on the focused cell as its description.
 */
#include "platform/qt/accessibility/grid_accessible.h"

#include <QMetaObject>
#include <QVariant>
#include <QWindow>

#include <algorithm>

#include "platform/grid/grid_texts.h"
#include "platform/grid/grid_view.h"
#include "platform/qt/accessibility/accessibility.h"
#include "platform/qt/accessibility/accessible_texts.h"
#include "platform/qt/app/cp1252_text.h"
#include "platform/qt/grid/grid_header.h"
#include "platform/qt/grid/grid_widget.h"

namespace platform::qt::accessibility {

namespace {

using grid::LineKind;

// More parts than this, and the ones made so far are dropped: a screen
// reader walking a register of a million rows must not keep them all.
constexpr std::size_t kMaxParts = 50000;

// Captions are held as CP1252 and converted for Qt.
QString captionOf(const GridWidget& grid, int column) { return fromCp1252(grid.view().column(column).caption); }

QString sortText(const GridWidget& grid, int column)
{
    // Any order other than ascending or descending gives no text.
    switch (grid.view().sortOrder(column)) {
    case grid::SortOrder::Ascending: return text(Text::SortedAscending);
    case grid::SortOrder::Descending: return text(Text::SortedDescending);
    default: return {};
    }
}

// The sums of the summed columns in sight, each after its caption:
// ", ATTIVO 57373,33, PASSIVO 0,00". `sum` gives a column's sum text.
template <typename Sum>
QString captionedSums(const GridWidget& grid, Sum sum)
{
    QString out;
    for (int column : grid.view().headerColumns()) {
        // Unsummed columns and empty sums add nothing, so the result is empty when no shown column
        // is summed.
        if (!grid.view().column(column).summed) continue;
        const QString value = fromCp1252(sum(column));
        if (!value.isEmpty()) out += QStringLiteral(", ") + captionOf(grid, column) + QLatin1Char(' ') + value;
    }
    return out;
}

// A group row as read: its text, then the sums its footer shows.
QString groupRowText(const GridWidget& grid, const grid::Line& line)
{
    // The group's text comes first, then ", caption sum" for each summed column of its footer.
    return fromCp1252(grid.view().groupText(line)) +
           captionedSums(grid, [&](int column) { return grid.view().groupFooterText(line, column); });
}

// Only the top-left corner is mapped; the size is kept.
QRect globalRect(const QWidget* w, const QRect& local) { return QRect(w->mapToGlobal(local.topLeft()), local.size()); }

// A part of the grid that is no widget of its own. It keeps only where it
// is, and asks the grid for everything else when asked.
class GridPart : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // grid_ is a QPointer, so a part that outlives its grid sees null and reports itself invalid.
    explicit GridPart(GridWidget* grid) : grid_(grid) {}

    // No QObject stands behind a part; GridAccessible::indexOfChild uses this to tell parts from
    // the widgets beside the table.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // A part has no children unless a subclass says so, as HeaderPart does.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        // isValid is checked first, so a stale part does not touch the grid.
        if (!isValid() || !grid_->isVisible()) s.invisible = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The action interface is offered only to parts that currently have actions, such as a
        // group head cell or a header.
        if (t == QAccessible::ActionInterface && !actionNames().isEmpty()) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {}; }
    void doAction(const QString&) override {}
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    QString localizedActionName(const QString& name) const override
    {
        // The part's own action names are already translated texts, so each name stands as its own
        // localized name and description; other names go to Qt's defaults.
        return ownAction(name) ? name : QAccessibleActionInterface::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override
    {
        return ownAction(name) ? name : QAccessibleActionInterface::localizedActionDescription(name);
    }

protected:
    static bool ownAction(const QString& name)
    {
        using accessibility::text;
        return name == text(Text::GroupByColumn) || name == text(Text::Ungroup) || name == text(Text::Expand) ||
               name == text(Text::Collapse);
    }
    // The table is found through the grid at each call, not stored.
    GridAccessible* table() const { return grid_ ? gridAccessible(grid_) : nullptr; }
    const grid::GridView& view() const { return grid_->view(); }
    int headerSize() const { return static_cast<int>(grid_->view().headerColumns().size()); }
    // A position counts the shown header columns; this maps it to the view's column index.
    int columnAtPosition(int position) const { return grid_->view().headerColumns()[position]; }

    QPointer<GridWidget> grid_;
};

class CellPart : public GridPart, public QAccessibleTableCellInterface {
public:
    // line_ indexes the view's lines and position_ the header columns.
    CellPart(GridWidget* grid, int line, int position) : GridPart(grid), line_(line), position_(position) {}

    bool isValid() const override
    {
        // Checked at each use, since lines and columns can shrink after the part is made.
        return grid_ && line_ < static_cast<int>(view().lineCount()) && position_ < headerSize();
    }
    QAccessibleInterface* parent() const override { return table(); }
    QAccessible::Role role() const override { return QAccessible::Cell; }

    QString text(QAccessible::Text t) const override
    {
        // Only the focused cell carries the message set by tellPending as its description.
        if (t == QAccessible::Description && isValid() && GridPart::table()->focusedCell() == std::make_pair(line_, position_))
            return GridPart::table()->told();
        if (t != QAccessible::Name || !isValid()) return {};
        const grid::Line line = view().line(static_cast<std::size_t>(line_));
        const int column = columnAtPosition(position_);
        switch (line.kind) {
        case LineKind::Data: {
            // An empty cell is told as such, not passed over in silence.
            const QString shown = QString::fromStdString(view().cellTextUtf8(line.row, column));
            return shown.trimmed().isEmpty() ? accessibility::text(Text::Empty) : shown;
        }
        // A group row reads all in its first cell; the others are empty.
        case LineKind::Group: return position_ == 0 ? groupRowText(*grid_, line) : QString();
        case LineKind::GroupFooter: {
            // A sum is read with its caption, and the line says what it is,
            // not as bare numbers.
            const QString sum = view().column(column).summed ? fromCp1252(view().groupFooterText(line, column)) : QString();
            // Example: a summed column ATTIVO with sum 10,00 reads "ATTIVO 10,00"; a first cell
            // without a sum reads the group totals label, and other empty cells read nothing.
            if (!sum.trimmed().isEmpty()) return captionOf(*grid_, column) + QLatin1Char(' ') + sum;
            return position_ == 0 ? accessibility::text(Text::GroupTotals) : QString();
        }
        }
        return {};
    }

    QRect rect() const override
    {
        if (!isValid()) return {};
        const int column = columnAtPosition(position_);
        // y is the line's offset from the first visible line times the row height, so a line above
        // the view gets a negative y.
        const QRect local(grid_->columnLeft(column), (line_ - grid_->firstVisibleLine()) * grid_->rowHeight(),
                          view().columnWidth(column), grid_->rowHeight());
        return globalRect(grid_->viewport(), local);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = GridPart::state();
        if (!isValid()) return s;
        const int first = grid_->firstVisibleLine();
        // Lines outside the visible range are offscreen, but their parts stay valid.
        if (line_ < first || line_ >= first + grid_->visibleLineCount()) s.offscreen = true;
        // A group row is one cell wide: the cells beside its text show nothing.
        if (position_ > 0 && view().line(static_cast<std::size_t>(line_)).kind == LineKind::Group) s.invisible = true;
        s.focusable = true;
        s.selectable = true;
        const std::pair<int, int> focused = GridPart::table()->focusedCell();
        // Selection follows the focused line: every cell of that line is selected.
        s.selected = focused.first == line_;
        // A cell is focused only while the grid widget has keyboard focus.
        s.focused = grid_->hasFocus() && focused == std::make_pair(line_, position_);
        s.readOnly = true;
        // Only the first cell of a group row expands and collapses.
        if (isGroupHead()) {
            s.expandable = true;
            s.expanded = view().expanded(view().line(static_cast<std::size_t>(line_)));
            s.collapsed = !s.expanded;
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        return GridPart::interface_cast(t);
    }

    bool isSelected() const override { return isValid() && GridPart::table()->focusedCell().first == line_; }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        if (!isValid()) return {};
        // The header at the same position, taken from the part cache.
        return {GridPart::table()->part(GridAccessible::Part::Header, position_)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return position_; }
    int rowIndex() const override { return line_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return GridPart::table(); }

    // A group row opens and closes.
    QStringList actionNames() const override
    {
        if (!isGroupHead()) return {};
        // One action, the one that changes the current state: Collapse while expanded, Expand
        // otherwise.
        return {view().expanded(view().line(static_cast<std::size_t>(line_))) ? accessibility::text(Text::Collapse)
                                                                              : accessibility::text(Text::Expand)};
    }
    void doAction(const QString& name) override
    {
        if (!isGroupHead()) return;
        // Names are compared with the translated texts; an unknown name does nothing.
        if (name == accessibility::text(Text::Expand)) grid_->view().setExpanded(static_cast<std::size_t>(line_), true);
        if (name == accessibility::text(Text::Collapse)) grid_->view().setExpanded(static_cast<std::size_t>(line_), false);
    }

private:
    bool isGroupHead() const
    {
        return isValid() && position_ == 0 && view().line(static_cast<std::size_t>(line_)).kind == LineKind::Group;
    }

    int line_;
    int position_;
};

class HeaderPart : public GridPart {
public:
    HeaderPart(GridWidget* grid, int position) : GridPart(grid), position_(position) {}

    bool isValid() const override { return grid_ && position_ < headerSize(); }
    QAccessibleInterface* parent() const override { return table(); }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return captionOf(*grid_, columnAtPosition(position_));
        if (t == QAccessible::Description) return sortText(*grid_, columnAtPosition(position_));
        return {};
    }
    QRect rect() const override
    {
        if (!isValid()) return {};
        const int column = columnAtPosition(position_);
        // x comes from columnLeft, and the height is that of the whole header row.
        return globalRect(grid_->headerRow(), QRect(grid_->columnLeft(column), 0, view().columnWidth(column),
                                                    grid_->headerRow()->height()));
    }
    int childCount() const override { return isValid() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        // The header's one child is its filter button part.
        return index == 0 && isValid() ? table()->part(GridAccessible::Part::FilterButton, position_) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child == this->child(0) ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* button = child(0);
        // Only a point inside the button hits it; anywhere else in the header gives nothing.
        return button && button->rect().contains(x, y) ? button : nullptr;
    }

    // A press sorts as a click does; the column can also be grouped by.
    QStringList actionNames() const override { return {pressAction(), accessibility::text(Text::GroupByColumn)}; }
    void doAction(const QString& name) override
    {
        if (!isValid()) return;
        const int column = columnAtPosition(position_);
        // Acts as a plain click on the header, with no modifier.
        if (name == pressAction()) grid_->view().clickHeader(column, grid::GridView::ClickModifier::None);
        if (name == accessibility::text(Text::GroupByColumn))
            grid_->view().groupBy(column, static_cast<int>(view().groupColumns().size()));
    }

private:
    int position_;
};

class FilterButtonPart : public GridPart {
public:
    FilterButtonPart(GridWidget* grid, int position) : GridPart(grid), position_(position) {}

    bool isValid() const override { return grid_ && position_ < headerSize(); }
    QAccessibleInterface* parent() const override
    {
        // The button's parent is the header at the same position.
        return isValid() ? table()->part(GridAccessible::Part::Header, position_) : nullptr;
    }
    QAccessible::Role role() const override { return QAccessible::ButtonMenu; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return accessibility::text(Text::FilterButton);
        if (t == QAccessible::Description) return captionOf(*grid_, columnAtPosition(position_));
        return {};
    }
    QRect rect() const override
    {
        return isValid() ? globalRect(grid_->headerRow(), grid_->headerRow()->filterButtonRect(columnAtPosition(position_)))
                         : QRect();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = GridPart::state();
        s.hasPopup = true;
        return s;
    }
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString& name) override
    {
        // Both actions emit filterButtonClicked with the view column.
        if (isValid() && (name == pressAction() || name == showMenuAction()))
            emit grid_->filterButtonClicked(columnAtPosition(position_));
    }

private:
    int position_;
};

class FooterSumPart : public GridPart {
public:
    FooterSumPart(GridWidget* grid, int column) : GridPart(grid), column_(column) {}

    // Keyed by view column, not by header position, and valid only while that column is summed.
    bool isValid() const override { return grid_ && column_ < view().columnCount() && view().column(column_).summed; }
    QAccessibleInterface* parent() const override
    {
        return grid_ ? QAccessible::queryAccessibleInterface(grid_->footerRow()) : nullptr;
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return fromCp1252(view().footerText(column_));
        if (t == QAccessible::Description) return captionOf(*grid_, column_);
        return {};
    }
    QRect rect() const override
    {
        // No rect while columnLeft is negative.
        if (!isValid() || grid_->columnLeft(column_) < 0) return {};
        return globalRect(grid_->footerRow(), QRect(grid_->columnLeft(column_), 0, view().columnWidth(column_),
                                                    grid_->footerRow()->height()));
    }

private:
    int column_;
};

class GroupItemPart : public GridPart {
public:
    GroupItemPart(GridWidget* grid, int level) : GridPart(grid), level_(level) {}

    // level_ counts group levels; the part is valid only while the grid has that many.
    bool isValid() const override { return grid_ && level_ < grid_->levels(); }
    QAccessibleInterface* parent() const override
    {
        return grid_ ? QAccessible::queryAccessibleInterface(grid_->groupByBox()) : nullptr;
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return captionOf(*grid_, column());
        if (t == QAccessible::Description) return sortText(*grid_, column());
        return {};
    }
    QRect rect() const override { return isValid() ? globalRect(grid_->groupByBox(), grid_->groupByBox()->itemRect(level_)) : QRect(); }

    // A press turns the group order round, as a click does.
    QStringList actionNames() const override { return {pressAction(), accessibility::text(Text::Ungroup)}; }
    void doAction(const QString& name) override
    {
        if (!isValid()) return;
        if (name == pressAction()) grid_->view().reverseGroupOrder(column());
        if (name == accessibility::text(Text::Ungroup)) grid_->view().ungroup(column(), headerSize());
    }

private:
    // The group level maps to a view column through groupColumns.
    int column() const { return view().groupColumns()[level_]; }

    int level_;
};

} // namespace

// ---- The table ----------------------------------------------------------------

GridAccessible::GridAccessible(GridWidget* grid) : QAccessibleWidget(grid, QAccessible::Table) {}

// Parts registered by this table are deleted with it.
GridAccessible::~GridAccessible() { forgetParts(); }

GridWidget* GridAccessible::grid() const { return static_cast<GridWidget*>(widget()); }

GridAccessible* gridAccessible(GridWidget* grid)
{
    // The interface of a GridWidget is taken to be a GridAccessible; the cast is not checked.
    return static_cast<GridAccessible*>(QAccessible::queryAccessibleInterface(grid));
}

QAccessible::Role GridAccessible::role() const { return QAccessible::Table; }

QString GridAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Description) return QAccessibleWidget::text(t);
    // What shows (no data, a filter), then the keys for what the mouse does.
    QStringList parts;
    // Example: an empty grid under a filter reads the no-data text, the filter text and the keys,
    // joined by ". ".
    if (grid()->view().lineCount() == 0) parts << fromCp1252(grid::gridText(grid::kNoDataText));
    const QString filter = grid()->property(kFilterProperty).toString();
    if (!filter.isEmpty()) parts << filter;
    parts << accessibility::text(Text::GridKeys);
    return parts.join(QStringLiteral(". "));
}

QList<QWidget*> GridAccessible::besideWidgets() const
{
    // The order is fixed: group-by box, footer row, then the filter box if any. Header and cell
    // indices start after these, so headerIndex and child depend on it.
    QList<QWidget*> widgets{grid()->groupByBox(), grid()->footerRow()};
    if (QWidget* box = grid()->filterBox()) widgets.append(box);
    return widgets;
}

int GridAccessible::columnCount() const { return static_cast<int>(grid()->view().headerColumns().size()); }

int GridAccessible::rowCount() const
{
    // Clamped, so a very large line count still fits in an int.
    return static_cast<int>(std::min<std::size_t>(grid()->view().lineCount(), INT32_MAX));
}

// Clamped, so a first visible line past the end leaves zero lines shown.
int GridAccessible::firstShownLine() const { return std::min(grid()->firstVisibleLine(), rowCount()); }

// The last line may show in part.
int GridAccessible::shownLineCount() const
{
    const int height = grid()->rowHeight();
    // Rounded up, so a row shown in part counts: a viewport of 100 with rows of 30 gives 4.
    const int onScreen = height > 0 ? (grid()->viewport()->height() + height - 1) / height : 0;
    return std::clamp(rowCount() - firstShownLine(), 0, std::max(onScreen, 1));
}

// With the filter box there are 3 widgets beside, so header position 0 is child 3.
int GridAccessible::headerIndex(int position) const { return static_cast<int>(besideWidgets().size()) + position; }

int GridAccessible::cellIndex(int line, int position) const
{
    const int shown = line - firstShownLine();
    if (shown < 0 || shown >= shownLineCount()) return -1;
    return headerIndex(columnCount()) + shown * columnCount() + position;
}

int GridAccessible::childCount() const { return headerIndex(columnCount()) + shownLineCount() * columnCount(); }

QAccessibleInterface* GridAccessible::child(int index) const
{
    if (index < 0) return nullptr;
    const QList<QWidget*> beside = besideWidgets();
    if (index < beside.size()) return QAccessible::queryAccessibleInterface(beside[index]);
    index -= static_cast<int>(beside.size());
    const int columns = columnCount();
    if (index < columns) return part(Part::Header, index);
    index -= columns;
    // No columns means no cells, and this avoids a division by zero.
    if (columns == 0 || index >= shownLineCount() * columns) return nullptr;
    return part(Part::Cell, firstShownLine() + index / columns, index % columns);
}

int GridAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child) return -1;
    // A child with an object is a widget; widgets not beside the table give -1 from indexOf.
    if (QObject* object = child->object()) return static_cast<int>(besideWidgets().indexOf(qobject_cast<QWidget*>(object)));
    // Headers are matched by identity against the cached part at each position.
    if (child->role() == QAccessible::ColumnHeader && child->parent() == this) {
        for (int p = 0; p < columnCount(); ++p)
            if (part(Part::Header, p) == child) return headerIndex(p);
        return -1;
    }
    if (QAccessibleTableCellInterface* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface())
        if (cell->table() == this) return cellIndex(cell->rowIndex(), cell->columnIndex());
    return -1;
}

QAccessibleInterface* GridAccessible::childAt(int x, int y) const
{
    const QPoint global(x, y);
    // The widgets beside the table are hit-tested first.
    for (QWidget* w : besideWidgets())
        if (w->isVisible() && globalRect(w, w->rect()).contains(global)) return QAccessible::queryAccessibleInterface(w);
    GridWidget* g = grid();
    const QPoint inHeader = g->headerRow()->mapFromGlobal(global);
    if (g->headerRow()->rect().contains(inHeader)) {
        const auto& header = g->view().headerColumns();
        // columnAt gives a view column, and its place among the header columns is the part's
        // position.
        const auto it = std::find(header.begin(), header.end(), g->columnAt(inHeader.x()));
        return it == header.end() ? nullptr : part(Part::Header, static_cast<int>(it - header.begin()));
    }
    const QPoint inData = g->viewport()->mapFromGlobal(global);
    if (!g->viewport()->rect().contains(inData)) return nullptr;
    // The line is the first visible one plus the row count down to the point.
    const int line = g->firstVisibleLine() + inData.y() / g->rowHeight();
    const auto& header = g->view().headerColumns();
    const auto it = std::find(header.begin(), header.end(), g->columnAt(inData.x()));
    if (line >= rowCount() || it == header.end()) return nullptr;
    return part(Part::Cell, line, static_cast<int>(it - header.begin()));
}

std::pair<int, int> GridAccessible::focusedCell() const
{
    const grid::GridView& view = grid()->view();
    const std::size_t line = view.focusedLine();
    // No cell is focused when the view has no focused line, when the line is past rowCount, or
    // when there are no columns.
    if (line == kNoPosition || line >= static_cast<std::size_t>(rowCount()) || columnCount() == 0) return {-1, -1};
    const auto& header = view.headerColumns();
    const auto it = std::find(header.begin(), header.end(), grid()->focusedColumn());
    // A group row is one cell wide as far as the focus goes.
    const bool group = view.line(line).kind == LineKind::Group;
    // A focused column that is not among the header columns falls back to position 0.
    const int position = group || it == header.end() ? 0 : static_cast<int>(it - header.begin());
    return {static_cast<int>(line), position};
}

QAccessibleInterface* GridAccessible::focusChild() const
{
    const std::pair<int, int> focused = focusedCell();
    if (!grid()->hasFocus() || focused.first < 0) return nullptr;
    return part(Part::Cell, focused.first, focused.second);
}

void* GridAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessibleInterface* GridAccessible::cellAt(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return nullptr;
    return part(Part::Cell, row, column);
}

// The focused cell and its line are the only selection, so each count is 0 or 1.
int GridAccessible::selectedCellCount() const { return focusedCell().first < 0 ? 0 : 1; }

QList<QAccessibleInterface*> GridAccessible::selectedCells() const
{
    const std::pair<int, int> focused = focusedCell();
    if (focused.first < 0) return {};
    return {part(Part::Cell, focused.first, focused.second)};
}

QString GridAccessible::columnDescription(int column) const
{
    if (column < 0 || column >= columnCount()) return {};
    return captionOf(*grid(), grid()->view().headerColumns()[column]);
}

QString GridAccessible::rowDescription(int) const { return {}; }

int GridAccessible::selectedRowCount() const { return focusedCell().first < 0 ? 0 : 1; }

QList<int> GridAccessible::selectedRows() const
{
    const int line = focusedCell().first;
    if (line < 0) return {};
    return {line};
}

bool GridAccessible::isRowSelected(int row) const { return row >= 0 && focusedCell().first == row; }

// Selecting a row moves the view's focused line.
bool GridAccessible::selectRow(int row)
{
    if (row < 0 || row >= rowCount()) return false;
    grid()->view().focusLine(static_cast<std::size_t>(row));
    return true;
}

QAccessibleInterface* GridAccessible::part(Part kind, int a, int b) const
{
    // The kind fills the top 8 bits, a the bits from 24 up, and the low 24 bits of b the rest:
    // kind k with a = 5 and b = 3 gives (k << 56) | (5 << 24) | 3.
    const std::uint64_t key = (std::uint64_t(kind) << 56) | (std::uint64_t(std::uint32_t(a)) << 24) | std::uint32_t(b & 0xFFFFFF);
    // A cached id whose interface QAccessible no longer holds is made again.
    if (auto it = parts_.find(key); it != parts_.end())
        if (QAccessibleInterface* made = QAccessible::accessibleInterface(it->second)) return made;
    GridWidget* g = grid();
    QAccessibleInterface* made = nullptr;
    switch (kind) {
    case Part::Cell: made = new CellPart(g, a, b); break;
    case Part::Header: made = new HeaderPart(g, a); break;
    case Part::FilterButton: made = new FilterButtonPart(g, a); break;
    case Part::FooterSum: made = new FooterSumPart(g, a); break;
    case Part::GroupItem: made = new GroupItemPart(g, a); break;
    }
    // Registration hands the part to QAccessible until forgetParts deletes it.
    parts_[key] = QAccessible::registerAccessibleInterface(made);
    // Reaching the limit queues a clearing, which runs after the current call has returned.
    if (parts_.size() == kMaxParts) {
        // Not now: the caller may be one of them.
        QMetaObject::invokeMethod(g, [g] { gridAccessible(g)->forgetParts(); }, Qt::QueuedConnection);
    }
    return made;
}

void GridAccessible::forgetParts()
{
    // Every cached part is deleted, so a client must ask for them again.
    for (const auto& [key, id] : parts_) QAccessible::deleteAccessibleInterface(id);
    parts_.clear();
}

void GridAccessible::announceFocus(bool always)
{
    const std::pair<int, int> focused = focusedCell();
    // A focused line scrolled off screen (by the wheel) is told once back in sight.
    if (!grid()->hasFocus() || focused.first < 0 || cellIndex(focused.first, focused.second) < 0) {
        announced_ = {-1, -1};
        return;
    }
    // Nothing to do when the same cell was told and no message waits.
    if (!always && focused == announced_ && pending_.isEmpty()) return;
    // always repeats the focus event for the same cell; a different cell also drops the previous
    // message.
    if (always || focused != announced_) {
        // A message stays with the cell it was told with: the grid taking the
        // focus right after the change it tells of announces the same cell again.
        if (focused != announced_) told_.clear();
        announced_ = focused;
        QAccessibleEvent event(grid(), QAccessible::Focus);
        // The child index counts the table's children the same way child() does.
        event.setChild(cellIndex(focused.first, focused.second));
        QAccessible::updateAccessibility(&event);
    }
    // Run after the focus event, so the message becomes the description of the cell just told.
    tellPending();
}

void GridAccessible::say(const QString& message)
{
    // The message waits for the next announcement unless the focused cell has already been told.
    pending_ = message;
    // The toolkit's bridge sends a description change without the new text,
    // which a screen reader cannot speak: the focused cell is told again,
    // as a new object, with the message as its description.
    if (grid()->hasFocus() && announced_.first >= 0 && announced_ == focusedCell()) {
        // contentChanged drops the parts and resets announced_, so announceFocus(true) clears
        // told_, tells the cell as a new object, and tellPending then sets the message.
        contentChanged();
        announceFocus(true);
    }
}

// The focused cell carries the message as its description while it stays
// focused, set before the screen reader asks for it.
void GridAccessible::tellPending()
{
    // A cell must have been told; until then the message stays pending.
    if (pending_.isEmpty() || announced_.first < 0) return;
    told_ = pending_;
    pending_.clear();
}

void GridAccessible::contentChanged()
{
    // New content, new objects: a client that keeps the old ones (with the
    // names and states it has read) cannot take them for the new lines.
    forgetParts();
    // The next announceFocus tells the focused cell again.
    announced_ = {-1, -1};
}

// ---- Footer and group-by box -------------------------------------------------------

GridStripAccessible::GridStripAccessible(QWidget* strip, GridWidget* grid, Kind kind)
    : QAccessibleWidget(strip, kind == Kind::Footer ? QAccessible::Footer : QAccessible::Grouping), grid_(grid), kind_(kind)
{
}

// The group-by box's children are its levels 0 up to levels - 1; the footer's are the summed view
// columns among the header columns, in header order.
std::vector<int> GridStripAccessible::keys() const
{
    std::vector<int> keys;
    if (!grid_) return keys;
    if (kind_ == Kind::GroupByBox) {
        for (int level = 0; level < grid_->levels(); ++level) keys.push_back(level);
        return keys;
    }
    for (int column : grid_->view().headerColumns())
        if (grid_->view().column(column).summed) keys.push_back(column);
    return keys;
}

QString GridStripAccessible::text(QAccessible::Text t) const
{
    // The footer reads its sums with their captions: "Totali, ATTIVO 10,00, ...".
    if (t == QAccessible::Name && kind_ == Kind::Footer && grid_)
        return accessibility::text(Text::Footer) +
               captionedSums(*grid_, [this](int column) { return grid_->view().footerText(column); });
    // Without a grid the footer reads only its label; the group-by box always reads its label.
    if (t == QAccessible::Name) return accessibility::text(kind_ == Kind::Footer ? Text::Footer : Text::GroupByBox);
    // The empty box shows a hint.
    if (t == QAccessible::Description && kind_ == Kind::GroupByBox && grid_ && grid_->levels() == 0)
        return fromCp1252(grid::gridText(grid::kGroupByBoxHint));
    return QAccessibleWidget::text(t);
}

int GridStripAccessible::childCount() const { return static_cast<int>(keys().size()); }

QAccessibleInterface* GridStripAccessible::child(int index) const
{
    const std::vector<int> keys = this->keys();
    if (index < 0 || index >= static_cast<int>(keys.size())) return nullptr;
    // The keys are group levels or view columns, as GroupItemPart and FooterSumPart take them.
    return gridAccessible(grid_)->part(kind_ == Kind::Footer ? GridAccessible::Part::FooterSum : GridAccessible::Part::GroupItem,
                                       keys[index]);
}

int GridStripAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Matched by identity: child() returns the cached part, so the same object is found.
    for (int i = 0; i < childCount(); ++i)
        if (this->child(i) == child) return i;
    return -1;
}

} // namespace platform::qt::accessibility
