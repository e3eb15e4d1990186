#include "platform/memory/large_block.h"

#include <sys/mman.h>

#include <algorithm>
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

void expectFilled(const void* begin, const void* held, const void* filled, const void* end, bool estimate) noexcept
{
    const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    const std::uintptr_t heldEnd = roundUp(address(held), kSmallPageBytes);
    const std::uintptr_t filledEnd = roundUp(address(filled), kSmallPageBytes);
    // Filled from an estimate, the huge page the filling ends in is taken
    // when it would be at least half full: a small page costs a fault,
    // several times the time of the bytes it holds on a virtual machine,
    // and the estimate may fall short anyway. Never below what is held
    // already: a huge page there stays whole.
    std::uintptr_t cut = roundDown(address(filled), kHugePageBytes);
    if (estimate && address(filled) - cut >= kHugePageBytes / 2) cut += kHugePageBytes;
    cut = std::max(cut, roundUp(address(held), kHugePageBytes));
    const std::uintptr_t last = roundUp(address(end), kSmallPageBytes);
    if (cut < address(begin) || cut >= last) return;
    ::madvise(reinterpret_cast<void*>(cut), last - cut, MADV_NOHUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    // A system without it (before Linux 5.14) says EINVAL: the pages then
    // come a fault at a time, as they are filled.
    const std::uintptr_t from = std::max(cut, heldEnd);
    if (filledEnd > from) ::madvise(reinterpret_cast<void*>(from), filledEnd - from, MADV_POPULATE_WRITE);
#else
    (void)heldEnd;
    (void)filledEnd;
#endif
}

} // namespace platform
