/*
 * Implements a report row source over a MemTable by taking a snapshot of the table's row order on
 * the first call to first() and then reading rows by position, without ever moving the table's
 * cursor. As an observer of the table, it follows the current row's display texts. When a run row
 * enters edit, or the current row is deleted, its texts go into kept_, and from then on they are
 * printed in place of the table's. isRunRow treats any RowId at or above rowLimit_ as outside the
 * run.
 */
#include "platform/report/mem_table_source.h"

#include <algorithm>

#include "platform/dataset/original_texts.h"

namespace platform::report {

MemTableSource::MemTableSource(MemTable& table) : table_(table)
{
    // The source is registered for its whole life, so that edits and deletes made while a run is
    // laid out reach tableChanged. The destructor unregisters it.
    table_.addObserver(this);
}

MemTableSource::~MemTableSource()
{
    table_.removeObserver(this);
}

std::size_t MemTableSource::recordCount() const
{
    // Before the first walk this is the table's live count. After it, it is the size of the
    // snapshot, which later inserts and deletes do not change.
    return started_ ? rows_.size() : table_.recordCount();
}

void MemTableSource::first()
{
    // Only the first call takes the snapshot. Later calls, made each time a page comes back to its
    // first row, only rewind, so the run keeps the rows it started with.
    if (!started_) {
        started_ = true;
        const std::size_t count = table_.recordCount();
        rows_.resize(count);
        for (std::size_t p = 0; p < count; ++p) {
            rows_[p] = table_.rowAt(p);
            // rowLimit_ ends one above the largest RowId in the snapshot: with rows 3, 7 and 5 it
            // becomes 8.
            rowLimit_ = std::max(rowLimit_, rows_[p] + 1);
        }
        // The current row's texts are captured now, so a delete that arrives before any other
        // notification still finds them.
        current_ = table_.currentRow();
        if (isRunRow(current_))
            currentTexts_ = textsOf(current_);
    }
    position_ = 0;
}

void MemTableSource::next()
{
    // The position stops at one past the last row, which is the same end that seek clamps to and
    // that eof() reports.
    if (position_ < rows_.size())
        ++position_;
}

bool MemTableSource::eof() const
{
    return position_ >= rows_.size();
}

void MemTableSource::seek(std::size_t position)
{
    position_ = std::min(position, rows_.size());
}

int MemTableSource::fieldIndex(std::string_view name) const
{
    return table_.findFieldIndex(name);
}

void MemTableSource::appendDisplayText(std::string& out, int field) const
{
    if (position_ >= rows_.size() || field < 0)
        return;
    const RowId row = rows_[position_];
    // A kept row prints its captured texts. A field index beyond the captured vector prints
    // nothing.
    if (!kept_.empty()) {
        const auto it = kept_.find(row);
        if (it != kept_.end()) {
            if (static_cast<std::size_t>(field) < it->second.size())
                out += it->second[static_cast<std::size_t>(field)];
            return;
        }
    }
    table_.appendDisplayText(out, row, field, currentRegional());
}

const std::string* MemTableSource::wholeText(int field) const
{
    if (position_ >= rows_.size())
        return nullptr;
    const RowId row = rows_[position_];
    // A row changed since the start prints as it was, from the texts kept.
    if (!kept_.empty() && kept_.count(row))
        return nullptr;
    return originalText(table_, row, field);
}

void MemTableSource::finished()
{
    // The cursor is moved only in browse state, so a record the user is editing or inserting is
    // left as it is. An empty table has no last row to move to.
    if (table_.state() == TableState::Browse && table_.recordCount() > 0)
        table_.last();
}

std::vector<std::string> MemTableSource::textsOf(RowId row) const
{
    // There is one display text per field, formatted with the regional settings in force at the
    // moment of capture.
    std::vector<std::string> texts(static_cast<std::size_t>(table_.fieldCount()));
    for (int f = 0; f < table_.fieldCount(); ++f)
        table_.appendDisplayText(texts[static_cast<std::size_t>(f)], row, f, currentRegional());
    return texts;
}

void MemTableSource::tableChanged(const Change& change)
{
    // Changes made before the run starts are ignored, because first() reads the table fresh.
    if (!started_)
        return;
    switch (change.kind) {
    case ChangeKind::Reset:
    case ChangeKind::CurrentChanged: {
        // A reset carries no row, so the table's own current row is read instead.
        const RowId row = change.kind == ChangeKind::Reset ? table_.currentRow() : change.row;
        if (row == current_)
            break;
        // A row outside the run, or one that no longer exists, is tracked as no row, so no texts
        // are captured for it.
        current_ = isRunRow(row) && table_.rowExists(row) ? row : kNoRow;
        currentTexts_.clear();
        // A row that is already kept is not captured again, because its kept texts hold the values
        // from the start of the run.
        if (current_ != kNoRow && !kept_.count(current_))
            currentTexts_ = textsOf(current_);
        break;
    }
    // try_emplace leaves an earlier capture in place, so entering edit on the same row a second
    // time does not replace the texts the run prints.
    case ChangeKind::StateChanged:
        // Entering edit: the stored row still holds what the run prints.
        if (table_.state() == TableState::Edit && isRunRow(change.row) && table_.rowExists(change.row))
            kept_.try_emplace(change.row, textsOf(change.row));
        break;
    case ChangeKind::RowChanged:
        // A change to the current row refreshes its captured texts, so a later delete keeps its
        // latest values.
        if (change.row == current_ && !kept_.count(current_))
            currentTexts_ = textsOf(current_);
        break;
    case ChangeKind::RowDeleted:
        // Deleting the current run row moves its captured texts into kept_. The source then has no
        // current row until the next CurrentChanged.
        if (change.row == current_ && isRunRow(current_) && !kept_.count(current_))
            kept_.emplace(current_, std::move(currentTexts_));
        currentTexts_.clear();
        current_ = kNoRow;
        break;
    default:
        break;
    }
}

} // namespace platform::report
