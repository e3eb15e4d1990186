#pragma once
// Notes every change a table or data source tells its observers, in order.
#include <vector>

#include "platform/dataset/mem_table.h"

class ChangeRecorder : public platform::TableObserver {
public:
    void tableChanged(const platform::Change& c) override { changes.push_back(c); }

    std::vector<platform::ChangeKind> kinds() const
    {
        std::vector<platform::ChangeKind> k;
        for (const platform::Change& c : changes) k.push_back(c.kind);
        return k;
    }

    std::vector<platform::Change> changes;
};
