/*
 * Keeps a table's rows in a column store addressed by RowId, and keeps the table order as a
 * separate list of RowIds with an inverse mapping RowId to position. Navigation moves a cursor
 * over that order. Append and edit fill a pending row, which post writes into the store and places
 * by the sort field's date key. Every change goes through notify, which advances the version
 * counters and tells registered observers unless notifications are disabled. Bulk loading appends
 * without sorting and sorts once at the end, and the key index is invalidated whenever the order
 * or stored rows change.
 */
#include "platform/dataset/mem_table.h"

#include <algorithm>
#include <cstdint>

#include "platform/dataset/column_store.h"
#include "platform/dataset/date_order.h"
#include "platform/dataset/key_index.h"
#include "platform/dataset/table_messages.h"
#include "platform/files/error.h"
#include "platform/text/ascii_case.h"

namespace platform {

namespace {

constexpr const char* kClosed = "Cannot perform this operation on a closed dataset";

} // namespace

// The rows live in a column store; the table order is a separate list of
// RowIds, kept beside the cursor, the pending row and the state.
struct MemTable::Impl {
    // The row being inserted or edited. recId is the number a new row will get, row is the stored
    // row an edit writes back to, and modified records whether any field was set.
    struct Pending : RowValues {
        std::int32_t recId = 0;
        RowId row = kNoRow;  // the edited row (edit state)
        bool modified = false;
    };

    // Sized to the field count so the pending setters can index by field number directly.
    explicit Impl(std::vector<FieldDef> fields) : store(std::move(fields))
    {
        pending.dates.assign(store.fields.size(), 0);
        pending.amounts.assign(store.fields.size(), 0.0);
        pending.texts.assign(store.fields.size(), std::string());
    }

    ColumnStore store;
    // -1 means no sort field, so post appends at the end and endBulkLoad does not sort.
    int sortField = -1;
    // -1 means no key field, so locateKey returns nothing.
    int keyField = -1;

    TableState state = TableState::Closed;

    // Table order and its inverse. After a bulk load storage follows the
    // order, so keeping the inverse up to date touches memory in sequence.
    RowOrder order;
    // Indexed by RowId, giving the row's position in `order`; it grows in step with the store in
    // newRow, so every RowId has an entry.
    LargeVector<std::uint32_t> positions;
    // Mutable because the const locateKey builds the index on first use.
    mutable KeyIndex keyIndex;

    RowId current = kNoRow;
    bool eof = true;
    bool bof = true;
    Pending pending;
    bool bulk = false;
    bool bulkFromEmpty = false;

    int disabled = 0;
    std::uint64_t dataVersion = 0;
    // Only what changes the stored rows: a Reset that merely redraws
    // (refresh, notifications resumed) leaves it.
    std::uint64_t storedVersion = 0;
    std::vector<TableObserver*> observers;

    // The sort field's date key of a stored row, used to decide whether an edited row moves and
    // where.
    std::int64_t dateKeyOfRow(RowId row) const { return store.dateKey(row, sortField); }
    std::int64_t dateKeyOfPending() const
    {
        // A missing sort field or a null bit on it gives kNullDateKey; fields are one bit each in
        // a 64-bit mask.
        if (sortField < 0 || (pending.nulls & (1ull << sortField))) return kNullDateKey;
        return pending.dates[static_cast<std::size_t>(sortField)];
    }

    void notify(const Change& change)
    {
        // Counted even while observers are not told: a cache built before
        // must not be trusted after.
        if (change.kind == ChangeKind::Reset || change.kind == ChangeKind::RowInserted ||
            change.kind == ChangeKind::RowChanged || change.kind == ChangeKind::RowDeleted)
            ++dataVersion;
        if (change.kind == ChangeKind::RowInserted || change.kind == ChangeKind::RowChanged ||
            change.kind == ChangeKind::RowDeleted)
            ++storedVersion;
        if (disabled > 0 || observers.empty()) return;
        // Observers are called from a copy so one that adds or removes observers in its callback
        // does not disturb the loop. The find skips any observer removed meanwhile.
        const std::vector<TableObserver*> copy = observers;
        for (TableObserver* o : copy)
            if (std::find(observers.begin(), observers.end(), o) != observers.end())
                o->tableChanged(change);
    }
    void notify(ChangeKind kind, RowId row = kNoRow, std::size_t position = kNoPosition,
                std::size_t oldPosition = kNoPosition, int field = -1)
    {
        Change c;
        c.kind = kind;
        c.row = row;
        c.position = position;
        c.oldPosition = oldPosition;
        c.field = field;
        notify(c);
    }

    std::size_t positionOf(RowId row) const
    {
        // A recId of 0 marks a deleted row, whose stale entry in positions must not be trusted.
        if (row >= store.recIds.size() || store.recIds[row] == 0) return kNoPosition;
        return positions[row];
    }
    // Positions from..to (inclusive, clipped) moved: renumber them.
    void renumber(std::size_t from, std::size_t to)
    {
        // Guards the `size() - 1` below, which would wrap on an empty order.
        if (order.empty()) return;
        // Callers may pass one past the end: removeFromOrder passes order.size(). Erasing position
        // 3 of 10 rows gives renumber(3, 9), clipped to 8.
        to = std::min(to, order.size() - 1);
        for (std::size_t i = from; i <= to; ++i) positions[order[i]] = static_cast<std::uint32_t>(i);
    }

    // Drops every row and gives their memory back.
    void clearRows()
    {
        // Also drops the key index and the cursor, since both name rows that no longer exist.
        store.clear();
        order = {};
        positions = {};
        keyIndex.clear();
        current = kNoRow;
        eof = bof = true;
    }

    void resetPending()
    {
        // A new pending row starts with every field null; stale dates and amounts are left in
        // place but hidden by the null bits.
        pending.nulls = ~0ull;
        pending.modified = false;
        pending.row = kNoRow;
        pending.recId = 0;
        for (auto& t : pending.texts) t.clear();
    }

    void loadPending(RowId row)
    {
        store.loadRow(row, pending);
        pending.row = row;
        // Kept so post in edit state writes back under the same record number.
        pending.recId = store.recIds[row];
        pending.modified = false;
    }

    RowId newRow()
    {
        const RowId row = store.appendRow(pending.recId);
        // A row not yet in the order; insertIntoOrder sets its real position.
        positions.push_back(static_cast<std::uint32_t>(kNoRow));
        return row;
    }

    void insertIntoOrder(RowId row, std::size_t pos)
    {
        // Inserting shifts every later row, so all positions from `pos` to the end are renumbered.
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(pos), row);
        renumber(pos, order.size() - 1);
        keyIndex.invalidate();
    }

    void removeFromOrder(std::size_t pos)
    {
        positions[order[pos]] = static_cast<std::uint32_t>(kNoRow);
        order.erase(order.begin() + static_cast<std::ptrdiff_t>(pos));
        renumber(pos, order.size());
        keyIndex.invalidate();
    }

    void reserve(std::size_t rows, std::size_t expected)
    {
        // Only grows; a request within the current capacity does nothing.
        if (rows <= store.recIds.capacity()) return;
        store.reserve(rows, expected);
        positions.reserve(rows);
        order.reserve(rows);
        expectFilledTo(positions, expected, Filling::Estimated);
        expectFilledTo(order, expected, Filling::Estimated);
    }

    // Stores the rows in table order: RowId i becomes the row at position i.
    void storeInOrder()
    {
        // Run only when no RowId could have been handed out yet. After layOut, order and positions
        // both become the identity.
        const std::size_t n = order.size();
        // Room to grow, so that the next posts move nothing.
        const std::size_t room = n + n / 4 + 64;
        store.layOut(order, room);
        // Made afresh rather than grown: growing would copy them first.
        RowOrder inOrder;
        LargeVector<std::uint32_t> inverse;
        inOrder.reserve(room);
        inverse.reserve(room);
        expectFilledTo(inOrder, n);
        expectFilledTo(inverse, n);
        inOrder.resize(n);
        inverse.resize(n);
        for (std::size_t i = 0; i < n; ++i) inOrder[i] = static_cast<RowId>(i);
        order.swap(inOrder);
        positions.swap(inverse);
        // renumber(0, n) is clipped to n - 1 and writes positions[i] = i.
        renumber(0, n);
    }
};

// --- MemTable ------------------------------------------------------------

MemTable::MemTable(std::vector<FieldDef> fields) : impl_(std::make_unique<Impl>(std::move(fields)))
{
    // Makes the pending row all-null before the first append.
    impl_->resetPending();
}

MemTable::~MemTable() = default;

int MemTable::fieldCount() const { return static_cast<int>(impl_->store.fields.size()); }
const FieldDef& MemTable::fieldDef(int index) const { return impl_->store.fields.at(static_cast<std::size_t>(index)); }

// Linear, case-insensitive scan; the first matching field wins.
int MemTable::findFieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < impl_->store.fields.size(); ++i)
        if (equalIgnoringCase(impl_->store.fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

std::optional<Field> MemTable::findField(std::string_view name)
{
    const int i = findFieldIndex(name);
    if (i < 0) return std::nullopt;
    return Field(*this, i);
}

Field MemTable::fieldByName(std::string_view name)
{
    const int i = findFieldIndex(name);
    if (i < 0) throw Error("Field '" + std::string(name) + "' not found");
    return Field(*this, i);
}

void MemTable::setSortedField(std::string_view name)
{
    const int i = findFieldIndex(name);
    if (i < 0) throw Error("Field '" + std::string(name) + "' not found");
    // Only records the field; rows already stored keep their order until a bulk load sorts them.
    impl_->sortField = i;
}

void MemTable::setKeyField(std::string_view name)
{
    const int i = findFieldIndex(name);
    if (i < 0) throw Error("Field '" + std::string(name) + "' not found");
    impl_->keyField = i;
    // The index is built over one field, so changing the field makes it stale.
    impl_->keyIndex.invalidate();
}

void MemTable::open()
{
    Impl& d = *impl_;
    // Opening an open table does nothing; opening drops any rows left in the store.
    if (d.state != TableState::Closed) return;
    d.clearRows();
    // Raised here because notify raises storedVersion only for row changes, not for Reset.
    ++d.storedVersion;
    d.resetPending();
    d.state = TableState::Browse;
    d.notify(ChangeKind::Reset);
}

void MemTable::close()
{
    Impl& d = *impl_;
    if (d.state == TableState::Closed) return;
    d.clearRows();
    ++d.storedVersion;
    d.resetPending();
    // An unfinished bulk load ends with the table, unsorted.
    d.bulk = false;
    d.state = TableState::Closed;
    d.notify(ChangeKind::Reset);
}

bool MemTable::isOpen() const { return impl_->state != TableState::Closed; }
TableState MemTable::state() const { return impl_->state; }
// Only insert or edit state can have a modified pending row.
bool MemTable::modified() const { return impl_->state != TableState::Browse && impl_->pending.modified; }

std::size_t MemTable::recordCount() const { return impl_->order.size(); }

std::uint64_t MemTable::dataVersion() const { return impl_->dataVersion; }
std::uint64_t MemTable::storedVersion() const { return impl_->storedVersion; }

namespace {

void checkActive(TableState s)
{
    if (s == TableState::Closed) throw Error(kClosed);
}

} // namespace

// Ends a pending change the way navigation does: posted when something was
// set, cancelled otherwise.
static void endPending(MemTable& t)
{
    // Any value set, including defaults from afterInsert, marks the row modified, so it gets
    // posted.
    if (t.state() == TableState::Insert || t.state() == TableState::Edit) {
        if (t.modified()) t.post();
        else t.cancel();
    }
}

void MemTable::first()
{
    Impl& d = *impl_;
    checkActive(d.state);
    endPending(*this);
    d.bof = true;
    // The cursor on the first row counts as bof; eof only when there are no rows.
    d.eof = d.order.empty();
    const RowId row = d.order.empty() ? kNoRow : d.order.front();
    d.current = row;
    d.notify(ChangeKind::CurrentChanged, row, row == kNoRow ? kNoPosition : 0);
}

void MemTable::next()
{
    Impl& d = *impl_;
    checkActive(d.state);
    endPending(*this);
    const std::size_t pos = currentPosition();
    // Past the last row the cursor stays put and only eof is set, with no notification.
    if (pos == kNoPosition || pos + 1 >= d.order.size()) {
        d.eof = true;
        return;
    }
    d.current = d.order[pos + 1];
    d.eof = false;
    d.bof = false;
    d.notify(ChangeKind::CurrentChanged, d.current, pos + 1);
}

void MemTable::prior()
{
    Impl& d = *impl_;
    checkActive(d.state);
    endPending(*this);
    const std::size_t pos = currentPosition();
    // Likewise at the first row only bof is set.
    if (pos == kNoPosition || pos == 0) {
        d.bof = true;
        return;
    }
    d.current = d.order[pos - 1];
    d.bof = false;
    d.eof = false;
    d.notify(ChangeKind::CurrentChanged, d.current, pos - 1);
}

void MemTable::last()
{
    Impl& d = *impl_;
    checkActive(d.state);
    endPending(*this);
    // The cursor on the last row counts as eof.
    d.eof = true;
    d.bof = d.order.empty();
    const RowId row = d.order.empty() ? kNoRow : d.order.back();
    d.current = row;
    d.notify(ChangeKind::CurrentChanged, row, row == kNoRow ? kNoPosition : d.order.size() - 1);
}

// An empty table is at both ends whatever the flags say.
bool MemTable::eof() const { return impl_->eof || impl_->order.empty(); }
bool MemTable::bof() const { return impl_->bof || impl_->order.empty(); }

RowId MemTable::currentRow() const
{
    // A pending new row has no RowId yet, so nothing is current.
    if (impl_->state == TableState::Insert) return kNoRow;
    return impl_->current;
}

std::size_t MemTable::currentPosition() const
{
    const RowId row = currentRow();
    return row == kNoRow ? kNoPosition : impl_->positionOf(row);
}

void MemTable::moveTo(std::size_t position)
{
    Impl& d = *impl_;
    checkActive(d.state);
    endPending(*this);
    if (d.order.empty()) return;
    // Positions past the end are clamped to the last row.
    if (position >= d.order.size()) position = d.order.size() - 1;
    d.current = d.order[position];
    d.eof = d.bof = false;
    d.notify(ChangeKind::CurrentChanged, d.current, position);
}

void MemTable::moveToRow(RowId row)
{
    Impl& d = *impl_;
    checkActive(d.state);
    endPending(*this);
    const std::size_t pos = d.positionOf(row);
    if (pos == kNoPosition) throw Error("Bookmark not found");
    d.current = row;
    d.eof = d.bof = false;
    d.notify(ChangeKind::CurrentChanged, row, pos);
}

Bookmark MemTable::bookmark() const
{
    const RowId row = currentRow();
    if (row == kNoRow) return std::nullopt;
    return row;
}

void MemTable::gotoBookmark(const Bookmark& bookmark)
{
    // An empty bookmark, as taken in insert state, is ignored rather than thrown on.
    if (!bookmark) return;
    moveToRow(*bookmark);
}

bool MemTable::bookmarkValid(const Bookmark& bookmark) const
{
    return bookmark && rowExists(*bookmark);
}

void MemTable::append()
{
    Impl& d = *impl_;
    checkActive(d.state);
    endPending(*this);
    d.resetPending();
    // maxRecId is raised only by post, so a cancelled append leaves it unchanged and the next
    // append is offered the same number. With maxRecId 41 the pending row gets 42 until it is
    // posted.
    d.pending.recId = d.store.maxRecId + 1;
    d.state = TableState::Insert;
    d.notify(ChangeKind::StateChanged);
    d.notify(ChangeKind::CurrentChanged);
    // Called after the state change, so defaults it sets go through the pending setters.
    if (afterInsert) afterInsert();
}

void MemTable::edit()
{
    Impl& d = *impl_;
    checkActive(d.state);
    // In insert or edit state, edit does nothing.
    if (d.state != TableState::Browse) return;
    if (d.order.empty() || d.current == kNoRow) {
        append();
        return;
    }
    d.loadPending(d.current);
    d.state = TableState::Edit;
    d.notify(ChangeKind::StateChanged, d.current, d.positionOf(d.current));
}

void MemTable::post()
{
    Impl& d = *impl_;
    if (d.state == TableState::Insert) {
        // Claims the record number now that the row is stored.
        if (d.pending.recId > d.store.maxRecId) d.store.maxRecId = d.pending.recId;
        const RowId row = d.newRow();
        d.store.storeRow(row, d.pending);
        // Without a sort field a new row simply goes to the end.
        const std::size_t pos =
            d.bulk || d.sortField < 0 ? d.order.size() : insertPosition(d.order, d.store, d.sortField, d.dateKeyOfPending());
        d.insertIntoOrder(row, pos);
        d.current = row;
        d.eof = d.bof = false;
        d.state = TableState::Browse;
        d.resetPending();
        // RowInserted, StateChanged and CurrentChanged all carry the same position.
        d.notify(ChangeKind::RowInserted, row, pos);
        d.notify(ChangeKind::StateChanged);
        d.notify(ChangeKind::CurrentChanged, row, pos);
    } else if (d.state == TableState::Edit) {
        const RowId row = d.pending.row;
        const std::size_t oldPos = d.positionOf(row);
        // Compared before storeRow, because dateKeyOfRow reads the stored value that storeRow is
        // about to overwrite.
        const bool moves = d.sortField >= 0 && d.dateKeyOfRow(row) != d.dateKeyOfPending();
        d.store.storeRow(row, d.pending);
        // Invalidated even if the row stays put, since its key text may have changed.
        d.keyIndex.invalidate();
        std::size_t pos = oldPos;
        if (moves) {
            d.order.erase(d.order.begin() + static_cast<std::ptrdiff_t>(oldPos));
            pos = insertPosition(d.order, d.store, d.sortField, d.dateKeyOfRow(row));
            d.order.insert(d.order.begin() + static_cast<std::ptrdiff_t>(pos), row);
            // Only positions between the old and new place shift: moving from 2 to 7 renumbers
            // 2..7.
            d.renumber(std::min(pos, oldPos), std::max(pos, oldPos));
        }
        d.current = row;
        d.state = TableState::Browse;
        d.resetPending();
        d.notify(ChangeKind::RowChanged, row, pos, oldPos);
        d.notify(ChangeKind::StateChanged);
        // Observers hear of a cursor move only when the row moved.
        if (moves) d.notify(ChangeKind::CurrentChanged, row, pos);
    }
}

void MemTable::cancel()
{
    Impl& d = *impl_;
    if (d.state == TableState::Insert) {
        d.state = TableState::Browse;
        d.resetPending();
        // A cancelled insert leaves the cursor on the last row, not on the row current before
        // append.
        d.current = d.order.empty() ? kNoRow : d.order.back();
        d.notify(ChangeKind::StateChanged);
        d.notify(ChangeKind::CurrentChanged, d.current,
                 d.current == kNoRow ? kNoPosition : d.order.size() - 1);
    } else if (d.state == TableState::Edit) {
        d.state = TableState::Browse;
        // A cancelled edit returns the cursor to the edited row, with its stored values untouched.
        d.current = d.pending.row;
        d.resetPending();
        d.notify(ChangeKind::StateChanged);
        d.notify(ChangeKind::CurrentChanged, d.current, d.positionOf(d.current));
    }
}

void MemTable::deleteCurrent()
{
    Impl& d = *impl_;
    checkActive(d.state);
    // Deleting a pending new row just discards it.
    if (d.state == TableState::Insert) {
        cancel();
        return;
    }
    // A pending edit is discarded before the row it was on is deleted.
    if (d.state == TableState::Edit) cancel();
    if (d.order.empty() || d.current == kNoRow)
        throw Error("Cannot perform this operation on an empty dataset");
    const RowId row = d.current;
    const std::size_t pos = d.positionOf(row);
    d.removeFromOrder(pos);
    // The slot stays allocated with recId 0, so its RowId is never handed out again and lookups
    // report it gone.
    d.store.recIds[row] = 0;
    if (d.order.empty()) {
        d.current = kNoRow;
    } else {
        // The row that slid into the deleted position becomes current, or the new last row when
        // the deleted one was last.
        d.current = d.order[std::min(pos, d.order.size() - 1)];
    }
    d.notify(ChangeKind::RowDeleted, row, kNoPosition, pos);
    d.notify(ChangeKind::CurrentChanged, d.current, d.current == kNoRow ? kNoPosition : std::min(pos, d.order.size() - 1));
}

void MemTable::refresh()
{
    Impl& d = *impl_;
    checkActive(d.state);
    endPending(*this);
    // Reset raises dataVersion only, so caches keyed on storedVersion stay valid.
    d.notify(ChangeKind::Reset);
}

void MemTable::beginBulkLoad()
{
    checkActive(impl_->state);
    endPending(*this);
    impl_->bulk = true;
    // recIds keeps deleted slots, so it is empty only if no row has been stored since the table
    // was emptied. Only then may storeInOrder renumber RowIds.
    impl_->bulkFromEmpty = impl_->store.recIds.empty();
}

void MemTable::endBulkLoad()
{
    Impl& d = *impl_;
    if (!d.bulk) return;
    d.bulk = false;
    if (d.state == TableState::Closed) return;
    endPending(*this);
    // Layout and renumbering follow only when sortByDate reports true.
    if (d.sortField >= 0 && d.order.size() > 1 && sortByDate(d.order, d.store, d.sortField)) {
        d.keyIndex.invalidate();
        // Rows that nobody could have named yet are laid out in table
        // order, so that reading them in order walks memory in sequence.
        if (d.bulkFromEmpty)
            d.storeInOrder();
        else
            d.renumber(0, d.order.size());
    }
    d.current = d.order.empty() ? kNoRow : d.order.front();
    d.bof = true;
    d.eof = d.order.empty();
    d.notify(ChangeKind::Reset);
}

void MemTable::reserve(std::size_t rows, std::size_t expected)
{
    // An expected count of 0 or above `rows` means `rows`: reserve(1000000) expects 1000000, while
    // reserve(1000000, 600000) expects 600000.
    impl_->reserve(rows, expected == 0 || expected > rows ? rows : expected);
}

void MemTable::disableControls() { ++impl_->disabled; }

void MemTable::enableControls()
{
    Impl& d = *impl_;
    // Surplus enables are ignored so the counter never goes negative.
    if (d.disabled == 0) return;
    // Reset is sent only when the last disable is lifted.
    if (--d.disabled == 0) d.notify(ChangeKind::Reset);
}

bool MemTable::controlsDisabled() const { return impl_->disabled > 0; }

void MemTable::addObserver(TableObserver* observer)
{
    // Adding an observer twice keeps one entry, so it is told once.
    if (std::find(impl_->observers.begin(), impl_->observers.end(), observer) == impl_->observers.end())
        impl_->observers.push_back(observer);
}

void MemTable::removeObserver(TableObserver* observer)
{
    auto& o = impl_->observers;
    o.erase(std::remove(o.begin(), o.end(), observer), o.end());
}

RowId MemTable::rowAt(std::size_t position) const
{
    return position < impl_->order.size() ? impl_->order[position] : kNoRow;
}

std::size_t MemTable::positionOf(RowId row) const { return impl_->positionOf(row); }

bool MemTable::rowExists(RowId row) const
{
    // A recId of 0 is the deletion mark set by deleteCurrent.
    return row < impl_->store.recIds.size() && impl_->store.recIds[row] != 0;
}

std::int32_t MemTable::recId(RowId row) const { return rowExists(row) ? impl_->store.recIds[row] : 0; }

bool MemTable::isNull(RowId row, int field) const
{
    // A row that does not exist reads as null in every field.
    return !rowExists(row) || (impl_->store.nulls[row] & (1ull << field));
}

Date MemTable::dateValue(RowId row, int field) const
{
    // Reading a field as the wrong type gives 0 instead of indexing a column of another kind.
    if (isNull(row, field) || impl_->store.fields[static_cast<std::size_t>(field)].type != FieldType::Date) return 0;
    // `column` maps a field index to its index among the columns of its own type.
    return impl_->store.dateCols[static_cast<std::size_t>(impl_->store.column[static_cast<std::size_t>(field)])][row];
}

double MemTable::amountValue(RowId row, int field) const
{
    if (isNull(row, field) || impl_->store.fields[static_cast<std::size_t>(field)].type != FieldType::Amount) return 0;
    return impl_->store.amountCols[static_cast<std::size_t>(impl_->store.column[static_cast<std::size_t>(field)])][row];
}

std::string_view MemTable::textValue(RowId row, int field) const
{
    if (isNull(row, field) || impl_->store.fields[static_cast<std::size_t>(field)].type != FieldType::Text) return {};
    const ColumnStore::TextColumn& tc = impl_->store.textCols[static_cast<std::size_t>(impl_->store.column[static_cast<std::size_t>(field)])];
    // The view points into the column's arena, so it is only good while that arena is unchanged.
    return std::string_view(tc.arena).substr(tc.offset[row], tc.length[row]);
}

std::string MemTable::displayText(RowId row, int field) const
{
    std::string out;
    appendDisplayText(out, row, field, currentRegional());
    return out;
}

void MemTable::appendDisplayText(std::string& out, RowId row, int field, const RegionalSettings& rs) const
{
    // A null value appends nothing at all, not even an empty placeholder.
    if (isNull(row, field)) return;
    switch (impl_->store.fields[static_cast<std::size_t>(field)].type) {
    case FieldType::Text: out.append(textValue(row, field)); break;
    case FieldType::Date: appendDate(out, dateValue(row, field), rs); break;
    case FieldType::Amount: appendAmount(out, amountValue(row, field), rs); break;
    }
}

std::vector<RowId> MemTable::locateKey(std::string_view key) const
{
    const Impl& d = *impl_;
    if (d.keyField < 0) return {};
    // Passes the table order so that equal keys come back in table order.
    return d.keyIndex.find(*this, d.order, d.keyField, key);
}

bool MemTable::pendingIsNull(int field) const
{
    return impl_->pending.nulls & (1ull << field);
}
Date MemTable::pendingDate(int field) const
{
    return pendingIsNull(field) ? 0 : impl_->pending.dates[static_cast<std::size_t>(field)];
}
double MemTable::pendingAmount(int field) const
{
    return pendingIsNull(field) ? 0.0 : impl_->pending.amounts[static_cast<std::size_t>(field)];
}
std::string_view MemTable::pendingText(int field) const
{
    return pendingIsNull(field) ? std::string_view() : std::string_view(impl_->pending.texts[static_cast<std::size_t>(field)]);
}

namespace {

void checkEditing(TableState s)
{
    if (s != TableState::Insert && s != TableState::Edit) throw Error(kNotEditing);
}

} // namespace

void MemTable::setPendingNull(int field)
{
    Impl& d = *impl_;
    checkEditing(d.state);
    d.pending.nulls |= 1ull << field;
    d.pending.texts[static_cast<std::size_t>(field)].clear();
    d.pending.modified = true;
    // PendingChanged does not advance either version counter, because stored rows are untouched
    // until post.
    d.notify(ChangeKind::PendingChanged, kNoRow, kNoPosition, kNoPosition, field);
}

void MemTable::setPendingDate(int field, Date value)
{
    Impl& d = *impl_;
    checkEditing(d.state);
    d.pending.nulls &= ~(1ull << field);
    d.pending.dates[static_cast<std::size_t>(field)] = value;
    d.pending.modified = true;
    d.notify(ChangeKind::PendingChanged, kNoRow, kNoPosition, kNoPosition, field);
}

void MemTable::setPendingAmount(int field, double value)
{
    Impl& d = *impl_;
    checkEditing(d.state);
    d.pending.nulls &= ~(1ull << field);
    d.pending.amounts[static_cast<std::size_t>(field)] = value;
    d.pending.modified = true;
    d.notify(ChangeKind::PendingChanged, kNoRow, kNoPosition, kNoPosition, field);
}

void MemTable::setPendingText(int field, std::string_view value)
{
    Impl& d = *impl_;
    checkEditing(d.state);
    const FieldDef& def = d.store.fields[static_cast<std::size_t>(field)];
    // A width of 0 or less means no declared width; texts are then cut at 0xFFFF bytes.
    const std::size_t width = def.width > 0 ? static_cast<std::size_t>(def.width) : 0xFFFF;
    // Cuts by bytes: with width 10 a 14-byte value keeps its first 10 bytes.
    if (value.size() > width) value = value.substr(0, width);
    std::string& t = d.pending.texts[static_cast<std::size_t>(field)];
    t.assign(value);
    // The data file has no escape for these (and a NUL would end it); a
    // blank keeps every value writable.
    for (char& c : t)
        if (c == '\t' || c == '\r' || c == '\n' || c == '\0') c = ' ';
    // Setting any text, even an empty one, clears the null bit.
    d.pending.nulls &= ~(1ull << field);
    d.pending.modified = true;
    d.notify(ChangeKind::PendingChanged, kNoRow, kNoPosition, kNoPosition, field);
}

} // namespace platform
