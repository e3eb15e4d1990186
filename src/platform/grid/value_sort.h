#pragma once
// Sorting a column's million values fast enough for a drop-down that opens
// at once: radix sorts on 64-bit keys, on two cores when the list is long,
// instead of comparison sorts.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/memory/large_block.h"

namespace platform::grid {

struct KeyedItem {
    std::uint64_t key;
    std::uint32_t at;  // the caller's index of the item
};

// A key that sorts as the number does (-0 and 0 alike); no NaN expected.
std::uint64_t orderedKey(double value);
double keyedValue(std::uint64_t key);  // the number back

// Ascending by key; items with the same key keep no particular order.
void sortByKey(std::span<KeyedItem> items);

struct TextOrder {
    LargeVector<std::uint32_t> order;   // indexes of the texts, ascending (as std::string_view's <)
    LargeVector<std::uint8_t> repeats;  // by place in `order`: 1 where the text equals the one before
};
// Texts are read eight bytes at a time, as far as they differ, and never
// compared two by two.
TextOrder textOrder(std::span<const std::string_view> texts);

} // namespace platform::grid
