#pragma once
// A MemTable as the rows of a report. It reads stored rows by position, so
// walking a long register neither moves the shared cursor row by row nor
// makes every bound view follow it; when the run ends the table's current
// row becomes its last row, where walking it with the cursor would leave it.
// Rows inserted, deleted or moved while a run is in progress (the preview
// fills its pages while the user goes on working) are followed, so no row
// is skipped and rows behind the walk are not printed twice.
#include "platform/dataset/mem_table.h"
#include "platform/report/report_data_source.h"

namespace platform::report {

class MemTableSource final : public ReportDataSource, private TableObserver {
public:
    explicit MemTableSource(MemTable& table);
    ~MemTableSource() override;
    MemTableSource(const MemTableSource&) = delete;
    MemTableSource& operator=(const MemTableSource&) = delete;

    std::size_t recordCount() const override;
    void first() override;
    void next() override;
    bool eof() const override;
    int fieldIndex(std::string_view name) const override;
    void appendDisplayText(std::string& out, int field) const override;
    // Leaves the table on its last row; a change the user has pending in
    // the entry dialog is left alone.
    void finished() override;

private:
    void tableChanged(const Change& change) override;
    void moveTo(std::size_t position);

    MemTable& table_;
    RowId row_ = kNoRow;          // the row being printed
    std::size_t nextPosition_ = 0;  // where the following row stands now
    bool eof_ = true;
};

} // namespace platform::report
