#include "platform/grid/value_sort.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

#include "platform/grid/two_halves.h"
#include "platform/memory/large_block.h"

namespace platform::grid {

namespace {

constexpr int kDigitBits = 11;  // six passes cover a key; a pass's counts stay in the first-level cache
constexpr int kDigits = (64 + kDigitBits - 1) / kDigitBits;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
constexpr std::size_t kWorthRadix = 256;    // below: a comparison sort is quicker
constexpr std::size_t kWorthTwoCores = 100000;

// A text's item: its first eight bytes still to tell it from the others
// alike so far, then eight more.
struct TextItem {
    std::uint64_t key;
    std::uint64_t next;  // sorted on after `key`
    std::uint32_t at;    // the text's index
    std::uint32_t size;  // its length, read without reaching for the text
};

template <typename Item>
bool byKey(const Item& a, const Item& b)
{
    return a.key < b.key;
}

unsigned digit(std::uint64_t key, int d) { return static_cast<unsigned>(key >> (d * kDigitBits)) & (kBuckets - 1); }

// Least significant digit first; a digit every item shares costs no pass.
// `scratch` has room for n items.
template <typename Item>
void radixSort(Item* items, std::size_t n, Item* scratch)
{
    if (n < kWorthRadix) {
        std::sort(items, items + n, byKey<Item>);
        return;
    }
    std::vector<std::uint32_t> counts(kDigits * kBuckets, 0);
    for (std::size_t i = 0; i < n; ++i)
        for (int d = 0; d < kDigits; ++d) ++counts[static_cast<std::size_t>(d) * kBuckets + digit(items[i].key, d)];
    Item* from = items;
    Item* to = scratch;
    for (int d = 0; d < kDigits; ++d) {
        std::uint32_t* c = &counts[static_cast<std::size_t>(d) * kBuckets];
        if (c[digit(from[0].key, d)] == n) continue;
        std::uint32_t sum = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) {
            const std::uint32_t here = c[b];
            c[b] = sum;
            sum += here;
        }
        for (std::size_t i = 0; i < n; ++i) to[c[digit(from[i].key, d)]++] = from[i];
        std::swap(from, to);
    }
    if (from != items) std::copy(from, from + n, items);
}

// Bytes [from, from + 8) of a text as a number that sorts as they do,
// padded with zero bytes past the end.
std::uint64_t pack(std::string_view t, std::size_t from)
{
    if (t.size() >= from + 8) {
        std::uint64_t key;
        std::memcpy(&key, t.data() + from, 8);
        if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
        return key;
    }
    std::uint64_t key = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        key = (key << 8) | (i < t.size() ? static_cast<unsigned char>(t[i]) : 0u);
    return key;
}

} // namespace

std::uint64_t orderedKey(double value)
{
    if (value == 0) value = 0;  // -0 sorts with 0
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

double keyedValue(std::uint64_t key)
{
    return std::bit_cast<double>(key >> 63 ? key & ~(std::uint64_t{1} << 63) : ~key);
}

namespace {

// Each half on its own core, then merged, when there are many.
template <typename Items>
void sortItemsByKey(Items& items)
{
    using Item = typename Items::value_type;
    const std::size_t n = items.size();
    const LargeBuffer<Item> scratch(n);
    if (n < kWorthTwoCores || std::thread::hardware_concurrency() < 2) {
        radixSort(items.data(), n, scratch.get());
        return;
    }
    const std::size_t half = n / 2;
    runBothHalves([&] { radixSort(items.data(), half, scratch.get()); },
                  [&] { radixSort(items.data() + half, n - half, scratch.get() + half); });
    std::merge(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(half),
               items.begin() + static_cast<std::ptrdiff_t>(half), items.end(), scratch.get(), byKey<Item>);
    std::copy(scratch.get(), scratch.get() + n, items.begin());
}

} // namespace

void sortByKey(std::span<KeyedItem> items) { sortItemsByKey(items); }

TextOrder textOrder(std::span<const std::string_view> texts)
{
    const std::size_t n = texts.size();
    LargeVector<TextItem> items(n);
    for (std::size_t i = 0; i < n; ++i)
        items[i] = {pack(texts[i], 0), pack(texts[i], 8), static_cast<std::uint32_t>(i),
                    static_cast<std::uint32_t>(texts[i].size())};
    sortItemsByKey(items);

    TextOrder out;
    out.repeats.assign(n, 0);
    // Runs of texts alike in the bytes sorted so far are put in order by
    // the next eight bytes, and so on; kept on a list rather than by
    // recursion, since texts may share very long beginnings. A text is read
    // sixteen bytes at a time: eight to sort on at once, eight for later.
    struct Run {
        std::size_t begin, end, depth;  // the items' texts are alike in bytes [0, depth)
        bool nextKnown;                 // the items' `next` holds bytes [depth, depth + 8)
    };
    const auto queueRuns = [&](LargeVector<Run>& pending, std::size_t begin, std::size_t end, std::size_t depth,
                               bool nextKnown) {
        for (std::size_t i = begin; i < end;) {
            std::size_t j = i + 1;
            bool goesOn = items[i].size > depth, sizesDiffer = false;
            for (; j < end && items[j].key == items[i].key; ++j) {
                goesOn = goesOn || items[j].size > depth;
                sizesDiffer = sizesDiffer || items[j].size != items[i].size;
            }
            if (j - i > 1 && goesOn) {
                pending.push_back({i, j, depth, nextKnown});
            } else if (j - i > 1) {
                // Texts ending within the bytes sorted differ only in
                // trailing zero bytes: the shorter comes first.
                if (sizesDiffer)
                    std::sort(items.begin() + static_cast<std::ptrdiff_t>(i), items.begin() + static_cast<std::ptrdiff_t>(j),
                              [](const TextItem& a, const TextItem& b) { return a.size < b.size; });
                for (std::size_t k = i + 1; k < j; ++k) out.repeats[k] = items[k].size == items[k - 1].size;
            }
            i = j;
        }
    };
    const auto refine = [&](LargeVector<Run> pending) {
        std::size_t longest = 0;
        for (const Run& r : pending) longest = std::max(longest, r.end - r.begin);
        const LargeBuffer<TextItem> scratch(longest);
        while (!pending.empty()) {
            const Run r = pending.back();
            pending.pop_back();
            TextItem* run = items.data() + r.begin;
            const std::size_t m = r.end - r.begin;
            for (std::size_t k = 0; k < m; ++k) {
                if (r.nextKnown) {
                    run[k].key = run[k].next;
                } else {
                    const std::string_view t = texts[run[k].at];
                    run[k].key = pack(t, r.depth);
                    run[k].next = pack(t, r.depth + 8);
                }
            }
            radixSort(run, m, scratch.get());
            queueRuns(pending, r.begin, r.end, r.depth + 8, !r.nextKnown);
        }
    };
    LargeVector<Run> runs;
    queueRuns(runs, 0, n, 8, true);
    // Runs are apart from one another: those of the first half of the items
    // on one core, the others on the second.
    std::size_t split = 0;
    while (split < runs.size() && runs[split].begin < n / 2) ++split;
    if (n >= kWorthTwoCores && split > 0 && split < runs.size() && std::thread::hardware_concurrency() >= 2) {
        runBothHalves([&] { refine(LargeVector<Run>(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(split))); },
                      [&] { refine(LargeVector<Run>(runs.begin() + static_cast<std::ptrdiff_t>(split), runs.end())); });
    } else {
        refine(std::move(runs));
    }

    out.order.resize(n);
    for (std::size_t i = 0; i < n; ++i) out.order[i] = items[i].at;
    return out;
}

} // namespace platform::grid
