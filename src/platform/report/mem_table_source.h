#pragma once
// A MemTable as the rows of a report. The rows of a run are the table's
// rows as they stand when the run starts, in table order: a run lays its
// pages out while the user goes on working (the preview stays open beside
// the main window), and its pages must neither shift nor show rows twice.
// A row changed or deleted after the start still prints as it was: its
// texts are kept just before the table lets it go (edit state; delete of
// the current row). Rows are read by position, so walking a long register
// neither moves the shared cursor row by row nor makes every bound view
// follow it; when the walk ends the table's current row becomes its last
// row, where walking it with the cursor would leave it.
#include <unordered_map>
#include <string>
#include <vector>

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
    // Takes the rows as they stand now as the run's rows.
    void first() override;
    void next() override;
    bool eof() const override;
    void seek(std::size_t position) override;
    int fieldIndex(std::string_view name) const override;
    void appendDisplayText(std::string& out, int field) const override;
    const std::string* wholeText(int field) const override;
    // Leaves the table on its last row; a change the user has pending in
    // the entry dialog is left alone.
    void finished() override;

private:
    void tableChanged(const Change& change) override;
    std::vector<std::string> textsOf(RowId row) const;
    bool isRunRow(RowId row) const { return row != kNoRow && row < rowLimit_; }

    MemTable& table_;
    std::vector<RowId> rows_;  // the run's rows, in table order at its start
    RowId rowLimit_ = 0;       // every row of the run has a lower RowId
    std::size_t position_ = 0;
    bool started_ = false;
    // Texts of run rows as they were before a change or a delete.
    std::unordered_map<RowId, std::vector<std::string>> kept_;
    // The current row's texts: what a delete (always of the current row)
    // would take away.
    RowId current_ = kNoRow;
    std::vector<std::string> currentTexts_;
};

} // namespace platform::report
