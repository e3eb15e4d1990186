// The program restarts itself once with the C library's heap on huge pages,
// and its children see the environment it was started with.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "huge_pages_on_request.h"

namespace {

std::string runChild(const char* tunables)
{
    std::string command = tunables ? "env GLIBC_TUNABLES='" + std::string(tunables) + "' " : "env -u GLIBC_TUNABLES ";
    command += SCAD_HEAP_CHILD;
    std::FILE* out = ::popen(command.c_str(), "r");
    std::string text;
    char buffer[512];
    while (out && std::fgets(buffer, sizeof buffer, out)) text += buffer;
    if (out) ::pclose(out);
    return text;
}

struct RestartCase {
    const char* callers;  // nullptr: unset
    const char* expected;
};

} // namespace

TEST(HugePageHeap, restartsWithTheSettingAddedAndGivesTheCallersTunablesBack)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator is not the C library's";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator is not the C library's";
#endif
#endif
    if (!hugePagesOnRequest()) GTEST_SKIP() << "huge pages are not given on request on this system";
    const RestartCase cases[] = {
        {nullptr, "huge|children=(unset)|clean"},
        {"", "huge|children=|clean"},
        {"glibc.malloc.check=0", "huge|children=glibc.malloc.check=0|clean"},
        // The user's own choice holds: no restart.
        {"glibc.malloc.hugetlb=0", "small|children=glibc.malloc.hugetlb=0|clean"},
    };
    for (const RestartCase& c : cases)
        EXPECT_EQ(runChild(c.callers), c.expected) << (c.callers ? c.callers : "(unset)");
}
