#pragma once
// The binding between a table and the views and controls that follow it.
// A data source observes one table and forwards every change to its own
// listeners while it is enabled; disabling it detaches them without touching
// the table (re-enabling tells them everything may have changed).
#include <vector>

#include "platform/dataset/mem_table.h"

namespace platform {

class DataSource : public TableObserver {
public:
    explicit DataSource(MemTable* dataSet = nullptr);
    ~DataSource() override;
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    // The table followed (nullptr: none). Changing it tells the listeners Reset.
    MemTable* dataSet() const { return dataSet_; }
    void setDataSet(MemTable* dataSet);

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);  // enabling again sends Reset

    // Listeners are told in the order they were added; one may remove
    // itself (or another) while being told.
    void addObserver(TableObserver* observer);
    void removeObserver(TableObserver* observer);

    void tableChanged(const Change& change) override;

private:
    void forward(const Change& change);

    MemTable* dataSet_ = nullptr;
    bool enabled_ = true;
    std::vector<TableObserver*> observers_;
};

} // namespace platform
