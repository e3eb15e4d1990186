#pragma once
// The grid engine: a view of a table through its data source. It keeps its
// own sorting, grouping and filter over the rows without touching the
// table's order, sums the summed columns, and lists the lines it displays
// (data rows, group rows, group footers) for the widget and the HTML export.
// It follows every change of the table at once; a single inserted, changed
// or deleted row is answered without rebuilding the view.
#include <array>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dataset/data_source.h"
#include "platform/dataset/mem_table.h"
#include "platform/grid/grid_column.h"
#include "platform/grid/row_sums.h"

namespace platform::grid {

class ColumnValueIndex;
struct GroupNode;

enum class LineKind { Data, Group, GroupFooter };

// One line of the data area. `level` is the group level of a group row or
// group footer (0 outermost), and the number of group levels for a data row.
struct Line {
    LineKind kind = LineKind::Data;
    int level = 0;
    RowId row = kNoRow;           // data rows
    const void* group = nullptr;  // group rows and footers: the group's identity while the view is unchanged
};

// A grouped or cell value, as the view compares it: no value first, then
// numbers (dates, amounts) or texts by character code.
struct Value {
    bool null = true;
    double number = 0;
    std::string text;
    bool operator==(const Value& o) const { return compare(*this, o) == 0; }
    static int compare(const Value& a, const Value& b);
};
struct ValueLess {
    bool operator()(const std::vector<Value>& a, const std::vector<Value>& b) const;
};

class GridView : private TableObserver {
public:
    static constexpr int kMaxSums = 4;
    static constexpr int kMinColumnWidth = 20;

    GridView(DataSource& source, std::vector<ColumnDef> columns, std::vector<CellStyle> styles = {});
    ~GridView() override;
    GridView(const GridView&) = delete;
    GridView& operator=(const GridView&) = delete;

    // Told after every change of what the view shows.
    enum Change : unsigned { LinesChanged = 1, FocusChanged = 2, ColumnsChanged = 4 };
    std::function<void(unsigned changes)> changed;

    const MemTable* table() const { return source_.dataSet(); }

    // The distinct values of a table field, sorted once and then kept up to
    // date as rows change: the drop-downs list them, sorting and grouping
    // by a text take each row's rank among them. nullptr for no field.
    std::shared_ptr<const ColumnValueIndex> valueIndex(int field) const;

    // Columns and styles, as designed.
    int columnCount() const { return static_cast<int>(columns_.size()); }
    const ColumnDef& column(int index) const { return columns_[index].def; }
    const std::vector<CellStyle>& styles() const { return styles_; }
    int fieldOf(int column) const { return columns_[column].field; }  // -1 when the table lacks it
    // The view's own styles (indices into styles(); -1: the default look):
    // the default header style, which the indicator column also uses, and
    // the footer's.
    int headerStyle() const { return headerStyle_; }
    int footerStyle() const { return footerStyle_; }
    void setViewStyles(int headerStyle, int footerStyle)
    {
        headerStyle_ = headerStyle;
        footerStyle_ = footerStyle;
    }

    // The header row: visible columns (not grouped) in display order.
    const std::vector<int>& headerColumns() const { return header_; }
    void moveColumn(int column, int headerIndex);

    // Sorting.
    enum class ClickModifier { None, Shift, Ctrl };
    void clickHeader(int column, ClickModifier modifier);
    SortOrder sortOrder(int column) const { return columns_[column].sort; }
    const std::vector<int>& sortColumns() const { return sort_; }  // not grouped, in key order

    // Grouping. Levels by position; groupBy inserts at `level` (clamped), or
    // moves an already grouped column there.
    const std::vector<int>& groupColumns() const { return groups_; }
    void groupBy(int column, int level);
    void ungroup(int column, int headerIndex);
    void reverseGroupOrder(int column);  // the click on a header in the group-by box

    // Filter: a row shows when the predicate lets it through (none: all rows).
    // A current row it hides gives its place to the nearest shown one.
    using Filter = std::function<bool(const MemTable& table, RowId row)>;
    void setFilter(Filter filter);
    const Filter& filter() const { return filter_; }
    std::size_t shownRowCount() const { return order_.size(); }
    const std::vector<RowId>& shownRows() const { return order_; }  // in display order

    // Displayed lines. While a row is being inserted, it shows as one more
    // data line (its row kNoRow), focused: at the end, or when grouped in
    // the group its values put it in, its groups opened; a group it makes
    // anew shows with it, with its own group row and an empty footer.
    std::size_t lineCount() const;
    Line line(std::size_t index) const;
    bool expanded(const Line& groupLine) const;
    void setExpanded(std::size_t groupLineIndex, bool expanded);
    void expandAll();
    void collapseAll();

    // Texts as shown.
    std::string cellText(RowId row, int column) const;
    // The same in UTF-8, with the whole text where the table holds only an
    // approximation of it (original_texts.h): what the screen shows.
    std::string cellTextUtf8(RowId row, int column) const;
    FieldType columnType(int column) const { return columns_[column].type; }  // its field's; Text when unbound
    std::string groupText(const Line& groupLine) const;    // "%s : %s"
    std::string groupFooterText(const Line& footerLine, int column) const;
    std::string footerText(int column) const;               // empty when no shown row has a value
    std::string copyText() const;  // captions, then the focused line's texts; TAB-separated, CR LF ends

    // Focus. The focused data row is the table's current row; a focused
    // group row leaves the table's cursor where it is. A current row hidden
    // in a collapsed group shows its group row focused.
    std::size_t focusedLine() const;  // kNoPosition when nothing shows
    void focusLine(std::size_t index);
    std::size_t nextFocusableLine(std::size_t from, int step) const;  // skips group footers

    // The row that commands act on: the table's current row when the view
    // shows it (a collapsed group shows it through its group row); kNoRow
    // when the filter hides it or nothing shows.
    RowId focusedRow() const;
    // When the view shows rows but not the table's current row (a filter
    // hides it), makes the nearest shown row current: the one that would
    // follow it in display order, or the last at the end. Nothing while a
    // row is entered or modified, or while a focused group row stays.
    // Setting a filter does it at once; the widget after every change.
    void focusShownRow();
    // Deletes the focused data row, or the rows of the focused group that
    // the view shows. Nothing on an empty table.
    void deleteFocused();
    // Deletes `row`, a row the view shows (nothing otherwise). While the
    // filter hides rows, the focus then goes to the row shown next, or the
    // previous one at the end; with every row shown the table decides.
    void deleteRow(RowId row);

    // Column widths: the header columns fill `width` in proportion to their
    // weights (the design widths at first).
    void setAvailableWidth(int width);
    int availableWidth() const { return availableWidth_; }
    int columnWidth(int column) const { return columns_[column].width; }
    void resizeColumn(int column, int width);

private:
    struct Key {
        int field;
        FieldType type;
        bool descending;
    };
    struct ColumnState {
        ColumnDef def;
        int field = -1;
        FieldType type = FieldType::Text;
        SortOrder sort = SortOrder::None;
        double weight = 0;
        int width = 0;
    };

    void tableChanged(const platform::Change& change) override;
    void rebuild();
    void buildKeys();
    int compareKey(RowId a, RowId b, const Key& key) const;
    int compareRows(RowId a, RowId b) const;
    std::size_t insertionIndex(RowId row) const;
    void insertRow(RowId row);
    bool removeRow(RowId row);
    void restoreExpanded(GroupNode& node, std::vector<Value>& path);
    // The sums keep the values of the table's current row, the next a post or delete changes.
    void rememberCurrentSums();
    Value valueOf(RowId row, int field) const;
    std::vector<Value> pathOf(const GroupNode* node) const;
    const GroupNode* findGroup(const std::vector<Value>& path) const;
    std::string sumText(const GroupNode& node, int column) const;
    void layoutWidths();
    void notify(unsigned changes);
    bool insertPending() const;
    // Where the row being inserted shows when grouped: the line its block
    // starts at, and the first level whose group it makes anew (the
    // block: group rows from that level, the row, their footers).
    struct PendingPlace {
        std::size_t start = 0;
        int newLevel = 0;
        std::size_t size() const;
        int levels = 0;
    };
    PendingPlace pendingPlace() const;
    Value pendingValue(int field) const;
    void openPendingGroups();
    bool isPendingGroup(const void* group) const;
    void deleteRows(const std::vector<RowId>& rows, std::size_t displayIndex);

    DataSource& source_;
    std::vector<ColumnState> columns_;
    std::vector<CellStyle> styles_;
    std::vector<int> header_;
    std::vector<int> sort_;
    std::vector<int> groups_;
    std::vector<int> sumColumns_;
    std::vector<Key> keys_;  // group levels, then sort columns
    Filter filter_;

    std::vector<RowId> order_;
    std::unique_ptr<GroupNode> root_;
    std::set<std::vector<Value>, ValueLess> expandedPaths_;
    std::optional<std::vector<Value>> focusedGroup_;
    mutable std::size_t focusCache_ = kNoPosition;  // display index of the current row, when still right
    RowSums rowSums_;
    mutable std::vector<GroupNode> pendingGroups_;  // the groups the row being inserted makes anew, by level
    struct ValueIndex {
        std::uint64_t version = 0;  // the table's data version it follows
        std::shared_ptr<ColumnValueIndex> index;
    };
    mutable std::vector<ValueIndex> valueIndexes_;  // by field
    int availableWidth_ = 0;
    int headerStyle_ = -1;
    int footerStyle_ = -1;
};

} // namespace platform::grid
