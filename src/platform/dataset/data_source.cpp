/*
 * Relays a table's changes to this source's listeners. The source registers itself as an observer
 * of its table, and forward passes each change on while the source is enabled and has listeners. A
 * default Change is sent when the table is switched and when the source is re-enabled.
 */
#include "platform/dataset/data_source.h"

#include <algorithm>

namespace platform {

DataSource::DataSource(MemTable* dataSet) { setDataSet(dataSet); }

DataSource::~DataSource()
{
    if (dataSet_) dataSet_->removeObserver(this);
}

void DataSource::setDataSet(MemTable* dataSet)
{
    // Setting the same table again changes nothing and sends nothing.
    if (dataSet == dataSet_) return;
    if (dataSet_) dataSet_->removeObserver(this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->addObserver(this);
    forward(Change{});
}

void DataSource::setEnabled(bool enabled)
{
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled_) forward(Change{});
}

void DataSource::addObserver(TableObserver* observer)
{
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void DataSource::removeObserver(TableObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void DataSource::tableChanged(const Change& change) { forward(change); }

void DataSource::forward(const Change& change)
{
    if (!enabled_ || observers_.empty()) return;
    // Notifies from a copy, so a listener may remove observers during its call. The find check
    // skips any listener removed before its turn.
    const std::vector<TableObserver*> copy = observers_;
    for (TableObserver* o : copy)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end())
            o->tableChanged(change);
}

} // namespace platform
