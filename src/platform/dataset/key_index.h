#pragma once
// The key lookup of a table: its rows sorted by the key field's text, equal
// keys in table order, built on the first lookup after a change.
#include <string_view>
#include <vector>

#include "platform/dataset/mem_table.h"

namespace platform {

class KeyIndex {
public:
    void invalidate() { valid_ = false; }
    void clear()
    {
        rows_ = {};
        valid_ = false;
    }
    // The rows of `order` whose text in `field` is `key`, in table order.
    std::vector<RowId> find(const MemTable& table, const std::vector<RowId>& order, int field,
                            std::string_view key);

private:
    std::vector<RowId> rows_;
    bool valid_ = false;
};

} // namespace platform
