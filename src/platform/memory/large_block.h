#pragma once
// The few arrays of many megabytes a large register is made of: its
// columns, its sorted orders, the scratch of a sort, the buffer the file is
// read through. Each 4 KB page of them costs a fault when first touched, and
// a million rows make tens of thousands of faults: on a virtual machine,
// most of the time of a load. Such a block comes from a mapping of its own,
// starting on a 2 MB boundary and advised onto 2 MB pages before anything
// touches it, and goes back to the system whole when freed; the rest of the
// process's heap is left as the C library keeps it. Smaller blocks come from
// the heap as usual.
#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;
// From this size on a block is mapped on its own: it holds a huge page.
inline constexpr std::size_t kLargeBlockBytes = kHugePageBytes;

// `bytes` of memory starting on a 2 MB boundary, zero-filled, its whole
// 2 MB pages advised onto huge pages. Throws std::bad_alloc.
void* mapLargeBlock(std::size_t bytes);
// Gives a block of mapLargeBlock back; `bytes` as asked for.
void unmapLargeBlock(void* block, std::size_t bytes) noexcept;
// A block of mapLargeBlock, [begin, end), holding data up to `held` and to
// be filled up to `filled`: see expectFilledTo.
void expectFilled(const void* begin, const void* held, const void* filled, const void* end, bool estimate) noexcept;

// For containers: blocks of kLargeBlockBytes or more from mapLargeBlock,
// the others from operator new.
template <typename T>
struct LargeBlockAllocator {
    using value_type = T;

    LargeBlockAllocator() noexcept = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLargeBlockBytes) return static_cast<T*>(::operator new(bytes));
        return static_cast<T*>(mapLargeBlock(bytes));
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLargeBlockBytes) ::operator delete(p);
        else unmapLargeBlock(p, bytes);
    }

    template <typename U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept
    {
        return true;
    }
};

// Room reserved past what will be filled (room to grow, or a margin on an
// estimate): the huge page the filling ends in would hold up to 2 MB for
// nothing. The room of `c` past the huge pages its first `elements`
// elements fill is kept on small pages, those up to that element taken at
// once (one call rather than a fault each); with `Filling::Estimated`, the
// last huge page is taken when the estimate fills at least half of it. A
// block from the heap is left alone.
enum class Filling { Exact, Estimated };

template <typename Container>
void expectFilledTo(Container& c, std::size_t elements, Filling filling = Filling::Exact) noexcept
{
    const std::size_t unit = sizeof(*c.data());
    if (c.capacity() * unit < kLargeBlockBytes || elements >= c.capacity()) return;
    const char* begin = reinterpret_cast<const char*>(c.data());
    expectFilled(begin, begin + c.size() * unit, begin + elements * unit, begin + c.capacity() * unit,
                 filling == Filling::Estimated);
}

template <typename T>
using LargeVector = std::vector<T, LargeBlockAllocator<T>>;

// Room for `n` items of plain data, left as it comes (the scratch of a
// sort, written before it is read): a vector would fill it first.
template <typename T>
class LargeBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    explicit LargeBuffer(std::size_t n) : n_(n), data_(LargeBlockAllocator<T>().allocate(n)) {}
    ~LargeBuffer() { LargeBlockAllocator<T>().deallocate(data_, n_); }
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    T* get() const { return data_; }

private:
    std::size_t n_;
    T* data_;
};
using LargeString = std::basic_string<char, std::char_traits<char>, LargeBlockAllocator<char>>;

} // namespace platform
