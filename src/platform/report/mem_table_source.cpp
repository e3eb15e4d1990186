#include "platform/report/mem_table_source.h"

namespace platform::report {

MemTableSource::MemTableSource(MemTable& table) : table_(table)
{
    table_.addObserver(this);
}

MemTableSource::~MemTableSource()
{
    table_.removeObserver(this);
}

std::size_t MemTableSource::recordCount() const
{
    return table_.recordCount();
}

void MemTableSource::moveTo(std::size_t position)
{
    if (position >= table_.recordCount()) {
        eof_ = true;
        return;
    }
    eof_ = false;
    row_ = table_.rowAt(position);
    nextPosition_ = position + 1;
}

void MemTableSource::first()
{
    row_ = kNoRow;
    moveTo(0);
}

void MemTableSource::next()
{
    if (!eof_)
        moveTo(nextPosition_);
}

bool MemTableSource::eof() const
{
    return eof_;
}

int MemTableSource::fieldIndex(std::string_view name) const
{
    return table_.findFieldIndex(name);
}

void MemTableSource::appendDisplayText(std::string& out, int field) const
{
    if (row_ != kNoRow && field >= 0)
        table_.appendDisplayText(out, row_, field, currentRegional());
}

void MemTableSource::finished()
{
    if (table_.state() == TableState::Browse && table_.recordCount() > 0)
        table_.last();
}

void MemTableSource::tableChanged(const Change& change)
{
    switch (change.kind) {
    case ChangeKind::RowInserted:
        if (change.position < nextPosition_)
            ++nextPosition_;
        break;
    case ChangeKind::RowDeleted:
        if (change.oldPosition < nextPosition_)
            --nextPosition_;
        break;
    case ChangeKind::RowChanged:
        if (change.oldPosition < nextPosition_)
            --nextPosition_;
        if (change.position < nextPosition_ || (change.row == row_ && change.position == nextPosition_))
            ++nextPosition_;
        break;
    case ChangeKind::Reset:
        if (row_ != kNoRow && table_.rowExists(row_))
            nextPosition_ = table_.positionOf(row_) + 1;
        break;
    default:
        break;
    }
}

} // namespace platform::report
