#include "platform/memory/large_block.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

namespace {

constexpr std::uintptr_t kSmallPageBytes = 4096;

std::uintptr_t roundUp(std::uintptr_t n, std::uintptr_t unit) { return (n + unit - 1) & ~(unit - 1); }
std::uintptr_t roundDown(std::uintptr_t n, std::uintptr_t unit) { return n & ~(unit - 1); }

} // namespace

void* mapLargeBlock(std::size_t bytes)
{
    const std::uintptr_t length = roundUp(bytes, kSmallPageBytes);
    // Mapped with room to spare, then trimmed to start on a 2 MB boundary:
    // a huge page covers only a whole aligned 2 MB of one mapping.
    const std::uintptr_t span = length + kHugePageBytes - kSmallPageBytes;
    void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = roundUp(start, kHugePageBytes);
    if (aligned > start) ::munmap(mapped, aligned - start);
    if (start + span > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), start + span - aligned - length);
    // Before the first touch, so that the first fault of each 2 MB takes a
    // huge page rather than a small one for the system to gather later.
    if (const std::uintptr_t huge = roundDown(length, kHugePageBytes))
        ::madvise(reinterpret_cast<void*>(aligned), huge, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void unmapLargeBlock(void* block, std::size_t bytes) noexcept
{
    if (block) ::munmap(block, roundUp(bytes, kSmallPageBytes));
}

void keepOnSmallPages(const void* from, const void* end) noexcept
{
    const std::uintptr_t first = roundDown(reinterpret_cast<std::uintptr_t>(from), kHugePageBytes);
    const std::uintptr_t last = roundUp(reinterpret_cast<std::uintptr_t>(end), kSmallPageBytes);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_NOHUGEPAGE);
}

} // namespace platform
