#include "platform/memory/huge_page_heap.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace platform {

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
// Blocks up to 32 MB (the most the library allows) come from the heap, not
// each from a mapping of its own: the heap's huge pages then hold them
// whole, where a mapping of a few megabytes starts and ends on small pages.
constexpr const char* kSetting = "glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432";
// The caller's own tunables ("1" and the value, "0" when unset), handed
// through the restart so that they can be given back.
constexpr const char* kSaved = "SCADENZARIO_CALLER_TUNABLES";

void giveBack(const char* saved)
{
    if (saved[0] == '1') ::setenv(kTunables, saved + 1, 1);
    else ::unsetenv(kTunables);
    ::unsetenv(kSaved);
}

bool systemHasHugePages()
{
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(mode, text);
    return !text.empty() && text.find("[never]") == std::string::npos;
}

} // namespace

void restartWithHugePageHeap(char** argv)
{
    if (const char* saved = std::getenv(kSaved)) {
        giveBack(std::string(saved).c_str());
        return;
    }
    const char* current = std::getenv(kTunables);
    if ((current && std::strstr(current, "glibc.malloc.hugetlb")) || !systemHasHugePages()) return;
    const std::string saved = current ? std::string("1") + current : std::string("0");
    const std::string wanted = current && *current ? std::string(current) + ":" + kSetting : std::string(kSetting);
    ::setenv(kSaved, saved.c_str(), 1);
    ::setenv(kTunables, wanted.c_str(), 1);
    ::execv("/proc/self/exe", argv);
    giveBack(saved.c_str());  // not restarted: on as before
}

} // namespace platform
