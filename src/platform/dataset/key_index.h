#pragma once
// The key lookup of a table: its rows sorted by the key field's text, equal
// keys in table order, built on the first lookup after a change.
#include <string_view>
#include <vector>

#include "platform/dataset/mem_table.h"
#include "platform/memory/large_block.h"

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
    std::vector<RowId> find(const MemTable& table, const LargeVector<RowId>& order, int field,
                            std::string_view key);

private:
    LargeVector<RowId> rows_;
    bool valid_ = false;
};

} // namespace platform
