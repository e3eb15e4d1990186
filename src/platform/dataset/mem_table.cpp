#include "platform/dataset/mem_table.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>

#include "platform/files/error.h"
#include "platform/text/ascii_case.h"
#include "platform/text/cp1252.h"

namespace platform {

namespace {

constexpr const char* kNotEditing = "Dataset not in edit or insert mode";
constexpr const char* kClosed = "Cannot perform this operation on a closed dataset";

// Asks for huge pages behind the untouched room of a large column: filling a
// register of a million rows otherwise takes tens of thousands of page faults.
template <typename Container>
void adviseHugePages(const Container& c)
{
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    const std::size_t bytes = c.capacity() * sizeof(*c.data());
    if (bytes < 4 * kHuge) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(c.data());
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Sort key of a date cell: no value sorts before every date.
constexpr std::int64_t kNullDateKey = std::numeric_limits<std::int64_t>::min();

} // namespace

// Rows live in columns indexed by RowId (a row keeps its slot for its whole
// life; only a bulk load into an empty table lays its rows out afresh, in
// table order); the table order is a separate list of RowIds. Texts sit in one arena per
// text column, named by offset and length, so a register of a million rows
// costs a few flat arrays instead of millions of strings.
struct MemTable::Impl {
    struct TextColumn {
        std::vector<std::uint32_t> offset;
        std::vector<std::uint16_t> length;
        std::string arena;
    };
    struct Pending {
        std::uint64_t nulls = 0;  // bit i: field i without a value
        std::vector<Date> dates;
        std::vector<double> amounts;
        std::vector<std::string> texts;
        std::int32_t recId = 0;
        RowId row = kNoRow;  // the edited row (edit state)
        bool modified = false;
    };

    std::vector<FieldDef> fields;
    std::vector<int> column;  // field -> index into its type's columns
    int sortField = -1;
    int keyField = -1;

    TableState state = TableState::Closed;
    // Storage, indexed by RowId.
    std::vector<std::int32_t> recIds;  // 0: deleted
    std::vector<std::uint64_t> nulls;
    std::vector<std::vector<Date>> dateCols;
    std::vector<std::vector<double>> amountCols;
    std::vector<TextColumn> textCols;
    std::int32_t maxRecId = 0;

    // Table order and its inverse. After a bulk load storage follows the
    // order, so keeping the inverse up to date touches memory in sequence.
    std::vector<RowId> order;
    std::vector<std::uint32_t> positions;
    // Key lookup: RowIds sorted by key, equal keys in table order; rebuilt
    // on the first lookup after a change.
    mutable std::vector<RowId> keyIndex;
    mutable bool keyIndexValid = false;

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

    std::int64_t dateKeyOfRow(RowId row) const
    {
        if (sortField < 0 || (nulls[row] & (1ull << sortField))) return kNullDateKey;
        return dateCols[static_cast<std::size_t>(column[static_cast<std::size_t>(sortField)])][row];
    }
    std::int64_t dateKeyOfPending() const
    {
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
        if (row >= recIds.size() || recIds[row] == 0) return kNoPosition;
        return positions[row];
    }
    // Positions from..to (inclusive, clipped) moved: renumber them.
    void renumber(std::size_t from, std::size_t to)
    {
        if (order.empty()) return;
        to = std::min(to, order.size() - 1);
        for (std::size_t i = from; i <= to; ++i) positions[order[i]] = static_cast<std::uint32_t>(i);
    }

    // Drops every row and gives their memory back.
    void clearRows()
    {
        recIds = {};
        nulls = {};
        for (auto& c : dateCols) c = {};
        for (auto& c : amountCols) c = {};
        for (auto& c : textCols) c = {};
        order = {};
        positions = {};
        keyIndex = {};
        keyIndexValid = false;
        maxRecId = 0;
        current = kNoRow;
        eof = bof = true;
    }

    void resetPending()
    {
        pending.nulls = ~0ull;
        pending.modified = false;
        pending.row = kNoRow;
        pending.recId = 0;
        for (auto& t : pending.texts) t.clear();
    }

    void loadPending(RowId row)
    {
        pending.nulls = nulls[row];
        pending.row = row;
        pending.recId = recIds[row];
        pending.modified = false;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const std::size_t c = static_cast<std::size_t>(column[f]);
            switch (fields[f].type) {
            case FieldType::Date: pending.dates[f] = dateCols[c][row]; break;
            case FieldType::Amount: pending.amounts[f] = amountCols[c][row]; break;
            case FieldType::Text: {
                const TextColumn& tc = textCols[c];
                pending.texts[f].assign(tc.arena, tc.offset[row], tc.length[row]);
                break;
            }
            }
        }
    }

    void storePending(RowId row)
    {
        nulls[row] = pending.nulls;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const std::size_t c = static_cast<std::size_t>(column[f]);
            const bool isNull = pending.nulls & (1ull << f);
            switch (fields[f].type) {
            case FieldType::Date: dateCols[c][row] = isNull ? 0 : pending.dates[f]; break;
            case FieldType::Amount: amountCols[c][row] = isNull ? 0.0 : pending.amounts[f]; break;
            case FieldType::Text: {
                TextColumn& tc = textCols[c];
                const std::string& t = pending.texts[f];
                if (isNull || t.empty()) {
                    tc.offset[row] = 0;
                    tc.length[row] = 0;
                } else if (tc.length[row] == t.size()
                           && tc.arena.compare(tc.offset[row], t.size(), t) == 0) {
                    // unchanged: keep its place in the arena
                } else {
                    tc.offset[row] = static_cast<std::uint32_t>(tc.arena.size());
                    tc.length[row] = static_cast<std::uint16_t>(t.size());
                    tc.arena.append(t);
                }
                break;
            }
            }
        }
    }

    RowId newRow()
    {
        const RowId row = static_cast<RowId>(recIds.size());
        recIds.push_back(pending.recId);
        nulls.push_back(~0ull);
        for (auto& c : dateCols) c.push_back(0);
        for (auto& c : amountCols) c.push_back(0.0);
        for (auto& c : textCols) {
            c.offset.push_back(0);
            c.length.push_back(0);
        }
        positions.push_back(static_cast<std::uint32_t>(kNoRow));
        return row;
    }

    // Where a row with `key` goes: before the first row whose date is not
    // earlier, else at the end.
    std::size_t insertPosition(std::int64_t key) const
    {
        if (sortField < 0) return order.size();
        auto it = std::partition_point(order.begin(), order.end(),
                                       [&](RowId r) { return dateKeyOfRow(r) < key; });
        return static_cast<std::size_t>(it - order.begin());
    }

    void insertIntoOrder(RowId row, std::size_t pos)
    {
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(pos), row);
        renumber(pos, order.size() - 1);
        keyIndexValid = false;
    }

    void removeFromOrder(std::size_t pos)
    {
        positions[order[pos]] = static_cast<std::uint32_t>(kNoRow);
        order.erase(order.begin() + static_cast<std::ptrdiff_t>(pos));
        renumber(pos, order.size());
        keyIndexValid = false;
    }

    void reserve(std::size_t rows)
    {
        if (rows <= recIds.capacity()) return;
        recIds.reserve(rows);
        nulls.reserve(rows);
        positions.reserve(rows);
        order.reserve(rows);
        for (auto& c : dateCols) c.reserve(rows);
        for (auto& c : amountCols) c.reserve(rows);
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (fields[f].type != FieldType::Text) continue;
            TextColumn& c = textCols[static_cast<std::size_t>(column[f])];
            c.offset.reserve(rows);
            c.length.reserve(rows);
            const std::size_t width = fields[f].width > 0 ? static_cast<std::size_t>(fields[f].width) : 64;
            c.arena.reserve(std::max(c.arena.capacity(), rows * width));
        }
        adviseAll();
    }

    void adviseAll() const
    {
        adviseHugePages(recIds);
        adviseHugePages(nulls);
        adviseHugePages(positions);
        adviseHugePages(order);
        for (auto& c : dateCols) adviseHugePages(c);
        for (auto& c : amountCols) adviseHugePages(c);
        for (auto& c : textCols) {
            adviseHugePages(c.offset);
            adviseHugePages(c.length);
            adviseHugePages(c.arena);
        }
    }

    // Sorts the order by date, equal dates by RecId. Returns false when it
    // was in order already (a register written by this program is).
    bool sortByDate()
    {
        const std::size_t n = order.size();
        bool sorted = true;
        bool byRecId = true;  // the order follows RecId, as after filling an empty table
        std::int64_t low = std::numeric_limits<std::int64_t>::max(), high = kNullDateKey;
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t k = dateKeyOfRow(order[i]);
            if (i > 0) {
                const std::int64_t prev = dateKeyOfRow(order[i - 1]);
                if (k < prev || (k == prev && recIds[order[i]] < recIds[order[i - 1]])) sorted = false;
                if (recIds[order[i]] < recIds[order[i - 1]]) byRecId = false;
            }
            if (k != kNullDateKey) {
                low = std::min(low, k);
                high = std::max(high, k);
            }
        }
        if (sorted) return false;
        if (byRecId && high >= low && static_cast<std::uint64_t>(high - low) < 4 * n + 4096) {
            // Counting sort on the date: linear and stable. Bucket 0 holds
            // the rows without a date.
            std::vector<std::uint32_t> start(static_cast<std::size_t>(high - low) + 3, 0);
            auto bucket = [&](RowId r) {
                const std::int64_t k = dateKeyOfRow(r);
                return k == kNullDateKey ? std::size_t(0) : static_cast<std::size_t>(k - low) + 1;
            };
            for (RowId r : order) ++start[bucket(r) + 1];
            for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
            std::vector<RowId> result(n);
            for (RowId r : order) result[start[bucket(r)]++] = r;
            result.reserve(order.capacity());
            order.swap(result);
        } else {
            std::vector<std::tuple<std::int64_t, std::int32_t, RowId>> keys;
            keys.reserve(n);
            for (RowId r : order) keys.emplace_back(dateKeyOfRow(r), recIds[r], r);
            std::sort(keys.begin(), keys.end());
            for (std::size_t i = 0; i < n; ++i) order[i] = std::get<2>(keys[i]);
        }
        return true;
    }

    // Stores the rows in table order: RowId i becomes the row at position i.
    // Texts stay where they are in their arenas; only their offsets move.
    void storeInOrder()
    {
        const std::size_t n = order.size();
        // Room to grow, so that the next posts move nothing.
        const std::size_t room = n + n / 4 + 64;
        auto permute = [&](auto& column) {
            std::remove_reference_t<decltype(column)> sorted;
            sorted.reserve(room);
            adviseHugePages(sorted);
            for (RowId r : order) sorted.push_back(column[r]);
            column.swap(sorted);
        };
        permute(recIds);
        permute(nulls);
        for (auto& c : dateCols) permute(c);
        for (auto& c : amountCols) permute(c);
        for (auto& c : textCols) {
            permute(c.offset);
            permute(c.length);
        }
        for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<RowId>(i);
        order.reserve(room);
        positions.reserve(room);
        positions.resize(n);
        renumber(0, n);
    }
};

// --- Field ---------------------------------------------------------------

const std::string& Field::name() const { return table_->fieldDef(index_).name; }
FieldType Field::type() const { return table_->fieldDef(index_).type; }
int Field::width() const { return table_->fieldDef(index_).width; }

namespace {

bool editing(const MemTable& t)
{
    return t.state() == TableState::Insert || t.state() == TableState::Edit;
}

} // namespace

bool Field::isNull() const
{
    if (editing(*table_)) return table_->pendingIsNull(index_);
    const RowId row = table_->currentRow();
    return row == kNoRow || table_->isNull(row, index_);
}

void Field::clear() { table_->setPendingNull(index_); }

double Field::asAmount() const
{
    if (isNull()) return 0;
    const bool pend = editing(*table_);
    const RowId row = table_->currentRow();
    switch (type()) {
    case FieldType::Amount: return pend ? table_->pendingAmount(index_) : table_->amountValue(row, index_);
    case FieldType::Date: return pend ? table_->pendingDate(index_) : table_->dateValue(row, index_);
    case FieldType::Text: {
        const std::string_view t = pend ? table_->pendingText(index_) : table_->textValue(row, index_);
        return parseAmount(t).value_or(0.0);
    }
    }
    return 0;
}

void Field::setAsAmount(double value)
{
    switch (type()) {
    case FieldType::Amount: table_->setPendingAmount(index_, value); break;
    case FieldType::Date: table_->setPendingDate(index_, static_cast<Date>(std::floor(value))); break;
    case FieldType::Text: table_->setPendingText(index_, formatGeneral(value)); break;
    }
}

Date Field::asDate() const
{
    if (isNull()) return 0;
    const bool pend = editing(*table_);
    const RowId row = table_->currentRow();
    switch (type()) {
    case FieldType::Date: return pend ? table_->pendingDate(index_) : table_->dateValue(row, index_);
    case FieldType::Amount:
        return static_cast<Date>(std::floor(pend ? table_->pendingAmount(index_) : table_->amountValue(row, index_)));
    case FieldType::Text: {
        const std::string_view t = pend ? table_->pendingText(index_) : table_->textValue(row, index_);
        return parseDate(t).value_or(0);
    }
    }
    return 0;
}

void Field::setAsDate(Date value)
{
    switch (type()) {
    case FieldType::Date: table_->setPendingDate(index_, value); break;
    case FieldType::Amount: table_->setPendingAmount(index_, value); break;
    case FieldType::Text: table_->setPendingText(index_, formatDate(value)); break;
    }
}

std::string Field::asString() const
{
    if (isNull()) return {};
    switch (type()) {
    case FieldType::Text:
        return std::string(editing(*table_) ? table_->pendingText(index_)
                                            : table_->textValue(table_->currentRow(), index_));
    case FieldType::Date: return formatDate(asDate());
    case FieldType::Amount: return formatGeneral(asAmount());
    }
    return {};
}

void Field::setAsString(std::string_view text)
{
    if (!editing(*table_)) throw Error(kNotEditing);
    switch (type()) {
    case FieldType::Text:
        table_->setPendingText(index_, text);
        return;
    case FieldType::Date: {
        if (text.empty()) { table_->setPendingNull(index_); return; }
        const auto d = parseDate(text);
        if (!d) throw Error("'" + cp1252HeadToUtf8(text) + "' is not a valid date");
        table_->setPendingDate(index_, *d);
        return;
    }
    case FieldType::Amount: {
        if (text.empty()) { table_->setPendingNull(index_); return; }
        const auto v = parseAmount(text);
        if (!v)
            throw Error("'" + cp1252HeadToUtf8(text) + "' is not a valid floating point value for field '"
                        + name() + "'");
        table_->setPendingAmount(index_, *v);
        return;
    }
    }
}

std::string Field::displayText() const
{
    if (isNull()) return {};
    switch (type()) {
    case FieldType::Text: return asString();
    case FieldType::Date: return formatDate(asDate());
    case FieldType::Amount: return formatAmount(asAmount());
    }
    return {};
}

// --- MemTable ------------------------------------------------------------

MemTable::MemTable(std::vector<FieldDef> fields) : impl_(std::make_unique<Impl>())
{
    Impl& d = *impl_;
    if (fields.size() > 64) throw Error("Too many fields");
    d.fields = std::move(fields);
    for (const FieldDef& f : d.fields) {
        switch (f.type) {
        case FieldType::Date:
            d.column.push_back(static_cast<int>(d.dateCols.size()));
            d.dateCols.emplace_back();
            break;
        case FieldType::Amount:
            d.column.push_back(static_cast<int>(d.amountCols.size()));
            d.amountCols.emplace_back();
            break;
        case FieldType::Text:
            d.column.push_back(static_cast<int>(d.textCols.size()));
            d.textCols.emplace_back();
            break;
        }
    }
    d.pending.dates.assign(d.fields.size(), 0);
    d.pending.amounts.assign(d.fields.size(), 0.0);
    d.pending.texts.assign(d.fields.size(), std::string());
    d.resetPending();
}

MemTable::~MemTable() = default;

int MemTable::fieldCount() const { return static_cast<int>(impl_->fields.size()); }
const FieldDef& MemTable::fieldDef(int index) const { return impl_->fields.at(static_cast<std::size_t>(index)); }

int MemTable::findFieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < impl_->fields.size(); ++i)
        if (equalIgnoringCase(impl_->fields[i].name, name)) return static_cast<int>(i);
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
    impl_->sortField = i;
}

void MemTable::setKeyField(std::string_view name)
{
    const int i = findFieldIndex(name);
    if (i < 0) throw Error("Field '" + std::string(name) + "' not found");
    impl_->keyField = i;
    impl_->keyIndexValid = false;
}

void MemTable::open()
{
    Impl& d = *impl_;
    if (d.state != TableState::Closed) return;
    d.clearRows();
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
    d.bulk = false;
    d.state = TableState::Closed;
    d.notify(ChangeKind::Reset);
}

bool MemTable::isOpen() const { return impl_->state != TableState::Closed; }
TableState MemTable::state() const { return impl_->state; }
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
    d.eof = true;
    d.bof = d.order.empty();
    const RowId row = d.order.empty() ? kNoRow : d.order.back();
    d.current = row;
    d.notify(ChangeKind::CurrentChanged, row, row == kNoRow ? kNoPosition : d.order.size() - 1);
}

bool MemTable::eof() const { return impl_->eof || impl_->order.empty(); }
bool MemTable::bof() const { return impl_->bof || impl_->order.empty(); }

RowId MemTable::currentRow() const
{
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
    d.pending.recId = d.maxRecId + 1;
    d.state = TableState::Insert;
    d.notify(ChangeKind::StateChanged);
    d.notify(ChangeKind::CurrentChanged);
    if (afterInsert) afterInsert();
}

void MemTable::edit()
{
    Impl& d = *impl_;
    checkActive(d.state);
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
        if (d.pending.recId > d.maxRecId) d.maxRecId = d.pending.recId;
        const RowId row = d.newRow();
        d.storePending(row);
        // Without a sort field a new row simply goes to the end.
        const std::size_t pos =
            d.bulk || d.sortField < 0 ? d.order.size() : d.insertPosition(d.dateKeyOfPending());
        d.insertIntoOrder(row, pos);
        d.current = row;
        d.eof = d.bof = false;
        d.state = TableState::Browse;
        d.resetPending();
        d.notify(ChangeKind::RowInserted, row, pos);
        d.notify(ChangeKind::StateChanged);
        d.notify(ChangeKind::CurrentChanged, row, pos);
    } else if (d.state == TableState::Edit) {
        const RowId row = d.pending.row;
        const std::size_t oldPos = d.positionOf(row);
        const bool moves = d.sortField >= 0 && d.dateKeyOfRow(row) != d.dateKeyOfPending();
        d.storePending(row);
        d.keyIndexValid = false;
        std::size_t pos = oldPos;
        if (moves) {
            d.order.erase(d.order.begin() + static_cast<std::ptrdiff_t>(oldPos));
            pos = d.insertPosition(d.dateKeyOfRow(row));
            d.order.insert(d.order.begin() + static_cast<std::ptrdiff_t>(pos), row);
            d.renumber(std::min(pos, oldPos), std::max(pos, oldPos));
        }
        d.current = row;
        d.state = TableState::Browse;
        d.resetPending();
        d.notify(ChangeKind::RowChanged, row, pos, oldPos);
        d.notify(ChangeKind::StateChanged);
        if (moves) d.notify(ChangeKind::CurrentChanged, row, pos);
    }
}

void MemTable::cancel()
{
    Impl& d = *impl_;
    if (d.state == TableState::Insert) {
        d.state = TableState::Browse;
        d.resetPending();
        d.current = d.order.empty() ? kNoRow : d.order.back();
        d.notify(ChangeKind::StateChanged);
        d.notify(ChangeKind::CurrentChanged, d.current,
                 d.current == kNoRow ? kNoPosition : d.order.size() - 1);
    } else if (d.state == TableState::Edit) {
        d.state = TableState::Browse;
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
    if (d.state == TableState::Insert) {
        cancel();
        return;
    }
    if (d.state == TableState::Edit) cancel();
    if (d.order.empty() || d.current == kNoRow)
        throw Error("Cannot perform this operation on an empty dataset");
    const RowId row = d.current;
    const std::size_t pos = d.positionOf(row);
    d.removeFromOrder(pos);
    d.recIds[row] = 0;
    if (d.order.empty()) {
        d.current = kNoRow;
    } else {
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
    d.notify(ChangeKind::Reset);
}

void MemTable::beginBulkLoad()
{
    checkActive(impl_->state);
    endPending(*this);
    impl_->bulk = true;
    impl_->bulkFromEmpty = impl_->recIds.empty();
}

void MemTable::endBulkLoad()
{
    Impl& d = *impl_;
    if (!d.bulk) return;
    d.bulk = false;
    if (d.state == TableState::Closed) return;
    endPending(*this);
    if (d.sortField >= 0 && d.order.size() > 1 && d.sortByDate()) {
        d.keyIndexValid = false;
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

void MemTable::reserve(std::size_t rows)
{
    impl_->reserve(rows);
}

void MemTable::disableControls() { ++impl_->disabled; }

void MemTable::enableControls()
{
    Impl& d = *impl_;
    if (d.disabled == 0) return;
    if (--d.disabled == 0) d.notify(ChangeKind::Reset);
}

bool MemTable::controlsDisabled() const { return impl_->disabled > 0; }

void MemTable::addObserver(TableObserver* observer)
{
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
    return row < impl_->recIds.size() && impl_->recIds[row] != 0;
}

std::int32_t MemTable::recId(RowId row) const { return rowExists(row) ? impl_->recIds[row] : 0; }

bool MemTable::isNull(RowId row, int field) const
{
    return !rowExists(row) || (impl_->nulls[row] & (1ull << field));
}

Date MemTable::dateValue(RowId row, int field) const
{
    if (isNull(row, field) || impl_->fields[static_cast<std::size_t>(field)].type != FieldType::Date) return 0;
    return impl_->dateCols[static_cast<std::size_t>(impl_->column[static_cast<std::size_t>(field)])][row];
}

double MemTable::amountValue(RowId row, int field) const
{
    if (isNull(row, field) || impl_->fields[static_cast<std::size_t>(field)].type != FieldType::Amount) return 0;
    return impl_->amountCols[static_cast<std::size_t>(impl_->column[static_cast<std::size_t>(field)])][row];
}

std::string_view MemTable::textValue(RowId row, int field) const
{
    if (isNull(row, field) || impl_->fields[static_cast<std::size_t>(field)].type != FieldType::Text) return {};
    const Impl::TextColumn& tc = impl_->textCols[static_cast<std::size_t>(impl_->column[static_cast<std::size_t>(field)])];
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
    if (isNull(row, field)) return;
    switch (impl_->fields[static_cast<std::size_t>(field)].type) {
    case FieldType::Text: out.append(textValue(row, field)); break;
    case FieldType::Date: appendDate(out, dateValue(row, field), rs); break;
    case FieldType::Amount: appendAmount(out, amountValue(row, field), rs); break;
    }
}

std::vector<RowId> MemTable::locateKey(std::string_view key) const
{
    const Impl& d = *impl_;
    std::vector<RowId> found;
    if (d.keyField < 0) return found;
    if (!d.keyIndexValid) {
        // Sorted by key, equal keys in table order. Sorting on the first 16
        // bytes packed into integers keeps the comparisons cheap.
        struct Entry {
            std::uint64_t high, low;
            std::uint32_t position;
        };
        auto pack = [](std::string_view t, std::size_t from) {
            std::uint64_t v = 0;
            for (std::size_t i = from; i < from + 8; ++i)
                v = (v << 8) | (i < t.size() ? static_cast<unsigned char>(t[i]) : 0u);
            return v;
        };
        std::vector<Entry> entries;
        entries.reserve(d.order.size());
        for (std::size_t pos = 0; pos < d.order.size(); ++pos) {
            const std::string_view t = textValue(d.order[pos], d.keyField);
            entries.push_back({pack(t, 0), pack(t, 8), static_cast<std::uint32_t>(pos)});
        }
        std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
            if (a.high != b.high) return a.high < b.high;
            if (a.low != b.low) return a.low < b.low;
            const std::string_view ta = textValue(d.order[a.position], d.keyField);
            const std::string_view tb = textValue(d.order[b.position], d.keyField);
            if (ta.size() > 16 || tb.size() > 16 || ta.size() != tb.size()) {
                const int c = ta.compare(tb);
                if (c != 0) return c < 0;
            }
            return a.position < b.position;
        });
        d.keyIndex.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) d.keyIndex[i] = d.order[entries[i].position];
        d.keyIndexValid = true;
    }
    auto first = std::partition_point(d.keyIndex.begin(), d.keyIndex.end(),
                                      [&](RowId r) { return textValue(r, d.keyField) < key; });
    auto last = std::partition_point(first, d.keyIndex.end(),
                                     [&](RowId r) { return textValue(r, d.keyField) == key; });
    found.assign(first, last);
    return found;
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
    const FieldDef& def = d.fields[static_cast<std::size_t>(field)];
    const std::size_t width = def.width > 0 ? static_cast<std::size_t>(def.width) : 0xFFFF;
    if (value.size() > width) value = value.substr(0, width);
    std::string& t = d.pending.texts[static_cast<std::size_t>(field)];
    t.assign(value);
    // The data file has no escape for these (and a NUL would end it); a
    // blank keeps every value writable.
    for (char& c : t)
        if (c == '\t' || c == '\r' || c == '\n' || c == '\0') c = ' ';
    d.pending.nulls &= ~(1ull << field);
    d.pending.modified = true;
    d.notify(ChangeKind::PendingChanged, kNoRow, kNoPosition, kNoPosition, field);
}

} // namespace platform
