#pragma once
// In-memory table: typed fields, values without a value (null), the states
// closed/browse/insert/edit, a pending row, a cursor, bookmarks that name a
// row wherever it moves, one sort field, and change notifications to the
// views bound to it. Built for registers of millions of rows: views read
// stored rows by RowId without moving the cursor.
//
// Public API: additive changes only (every view depends on it). The private
// part is the implementation's own.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regional/regional_settings.h"

namespace platform {

enum class FieldType { Date, Text, Amount };

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Text;
    int width = 0;  // characters, text fields only
};

enum class TableState { Closed, Browse, Insert, Edit };

// Stable identity of a stored row for as long as it exists; never reused
// within one opening of the table. kNoRow: none.
using RowId = std::uint32_t;
inline constexpr RowId kNoRow = 0xFFFFFFFFu;
inline constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

// A bookmark names a row (nullopt: none, as taken in insert state or on an
// empty table). Released by dropping it.
using Bookmark = std::optional<RowId>;

enum class ChangeKind {
    Reset,           // anything may have changed (open, close, resume, bulk load)
    RowInserted,     // `row` is stored at `position`
    RowChanged,      // `row` was posted from edit; it moved from `oldPosition` to `position` (equal when it kept its place)
    RowDeleted,      // `row` was removed from `oldPosition`
    CurrentChanged,  // the cursor moved; `row`/`position` name the new current row (kNoRow/kNoPosition: none or pending)
    StateChanged,    // browse/insert/edit/closed
    PendingChanged,  // field `field` of the pending row was set
};

struct Change {
    ChangeKind kind = ChangeKind::Reset;
    RowId row = kNoRow;
    std::size_t position = kNoPosition;
    std::size_t oldPosition = kNoPosition;
    int field = -1;
};

class TableObserver {
public:
    virtual ~TableObserver() = default;
    virtual void tableChanged(const Change& change) = 0;
};

class MemTable;
class OriginalTexts;

// A field of the current row (the pending row in insert or edit state).
// Writing needs insert or edit state, else "Dataset not in edit or insert mode".
class Field {
public:
    Field(MemTable& table, int index) : table_(&table), index_(index) {}
    int index() const { return index_; }
    const std::string& name() const;
    FieldType type() const;
    int width() const;

    bool isNull() const;
    void clear();
    double asAmount() const;            // 0 without a value
    void setAsAmount(double value);
    Date asDate() const;                // 0 without a value
    void setAsDate(Date value);
    std::string asString() const;       // text; date text form; amount in general notation
    void setAsString(std::string_view text);  // setting a field from text (may throw Error)
    std::string displayText() const;    // the text form; same as edit text
    std::string editText() const { return displayText(); }

private:
    MemTable* table_;
    int index_;
};

class MemTable {
public:
    explicit MemTable(std::vector<FieldDef> fields);
    ~MemTable();
    MemTable(const MemTable&) = delete;
    MemTable& operator=(const MemTable&) = delete;

    // Schema. Names are matched without regard to case.
    int fieldCount() const;
    const FieldDef& fieldDef(int index) const;
    int findFieldIndex(std::string_view name) const;  // -1 when there is none
    std::optional<Field> findField(std::string_view name);
    Field fieldByName(std::string_view name);          // "Field '%s' not found"
    Field field(int index) { return Field(*this, index); }
    void setSortedField(std::string_view name);        // a date field; rows kept in its ascending order
    void setKeyField(std::string_view name);           // text field with a lookup index

    // Lifetime and state.
    void open();
    void close();
    bool isOpen() const;
    TableState state() const;
    bool modified() const;  // a field of the pending row set since append/edit

    // Navigation over stored rows in table order.
    std::size_t recordCount() const;  // a pending new row is not counted
    // Grows with every change of the stored rows (stored, changed, deleted,
    // loaded, the table opened or closed), so a cache can tell it is stale.
    std::uint64_t dataVersion() const;
    // Changes with every change to the stored rows (a row posted or
    // deleted, the table emptied), never with the cursor or a redraw.
    std::uint64_t storedVersion() const;
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    RowId currentRow() const;              // kNoRow: none (empty table, or pending new row)
    std::size_t currentPosition() const;   // kNoPosition likewise
    void moveTo(std::size_t position);     // ends a pending change first, as first/next do
    void moveToRow(RowId row);             // likewise; throws "Bookmark not found" when gone

    Bookmark bookmark() const;
    void gotoBookmark(const Bookmark& bookmark);  // none: nothing; gone: "Bookmark not found"
    bool bookmarkValid(const Bookmark& bookmark) const;

    // Changing rows.
    void append();          // state insert, insert defaults via afterInsert
    void edit();            // state edit on the current row (append on an empty table)
    void post();
    void cancel();
    void deleteCurrent();   // "Cannot perform this operation on an empty dataset"
    void refresh();

    // Raised by append after the pending row exists and has its RecId.
    std::function<void()> afterInsert;

    // Bulk loading: posts append at the end; the end sorts stably by the sort
    // field (ties in RecId order) and makes the first row current. When the
    // table was empty at the start, the rows get their final RowIds at the
    // end (laid out in table order), so a RowId seen in between is void.
    void beginBulkLoad();
    void endBulkLoad();
    // Makes room for `rows` stored rows in all, so that growing to them moves
    // nothing (room not used costs address space, not memory); `expected`:
    // the rows likely to be stored in the end, when fewer (an estimate with
    // a margin), as far as which the room is put on huge pages.
    void reserve(std::size_t rows, std::size_t expected = 0);

    // Notifications. While disabled (counted) nobody is told anything;
    // the last enable sends Reset.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;
    void addObserver(TableObserver* observer);
    void removeObserver(TableObserver* observer);

    // Reading stored rows without moving the cursor (views, report, export).
    RowId rowAt(std::size_t position) const;
    std::size_t positionOf(RowId row) const;  // kNoPosition when gone
    bool rowExists(RowId row) const;
    std::int32_t recId(RowId row) const;
    bool isNull(RowId row, int field) const;
    Date dateValue(RowId row, int field) const;        // 0 without a value
    double amountValue(RowId row, int field) const;    // 0 without a value
    std::string_view textValue(RowId row, int field) const;  // "" without a value
    std::string displayText(RowId row, int field) const;
    void appendDisplayText(std::string& out, RowId row, int field, const RegionalSettings& rs) const;

    // The whole texts of rows it holds only approximately, lent by whoever
    // read them (original_texts.h); none by default. Not owned.
    void setOriginalTexts(const OriginalTexts* originals) { originals_ = originals; }
    const OriginalTexts* originalTexts() const { return originals_; }

    // Rows whose key field holds `key`, in table order (lookup index).
    std::vector<RowId> locateKey(std::string_view key) const;

    // Pending row access (used by Field).
    bool pendingIsNull(int field) const;
    Date pendingDate(int field) const;
    double pendingAmount(int field) const;
    std::string_view pendingText(int field) const;
    void setPendingNull(int field);
    void setPendingDate(int field, Date value);
    void setPendingAmount(int field, double value);
    void setPendingText(int field, std::string_view value);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    const OriginalTexts* originals_ = nullptr;
};

} // namespace platform
