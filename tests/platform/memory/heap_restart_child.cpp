// Started by huge_page_heap_test: restarts itself as the program does, then
// prints whether a large block of its heap is on huge pages, and the
// tunables its children would see.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/memory/huge_page_heap.h"

int main(int, char** argv)
{
    platform::restartWithHugePageHeap(argv);
    constexpr std::size_t kBlock = std::size_t(32) << 20;
    auto* block = static_cast<char*>(std::malloc(kBlock));
    std::memset(block, 1, kBlock);
    long hugeKb = 0;
    std::ifstream maps("/proc/self/smaps_rollup");
    for (std::string line; std::getline(maps, line);)
        if (line.rfind("AnonHugePages:", 0) == 0) hugeKb = std::strtol(line.c_str() + 14, nullptr, 10);
    const char* now = std::getenv("GLIBC_TUNABLES");
    const bool handOver = std::getenv("SCADENZARIO_CALLER_TUNABLES") != nullptr;
    std::printf("%s|children=%s|%s", hugeKb > 0 ? "huge" : "small", now ? now : "(unset)", handOver ? "leaked" : "clean");
    std::free(block);
    return 0;
}
