#pragma once
// Huge pages behind the untouched room of a large column: filling a register
// of a million rows otherwise takes tens of thousands of page faults.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace platform {

template <typename Container>
void adviseHugePages(const Container& c)
{
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    const std::size_t bytes = c.capacity() * sizeof(*c.data());
    if (bytes < 4 * kHuge) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(c.data());
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace platform
