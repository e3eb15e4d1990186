// The large blocks of a register: 2 MB-aligned mappings of their own,
// advised onto huge pages before they are touched, with the room beyond
// what is expected to be filled left on small pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/memory/large_block.h"

namespace {

using namespace platform;

// Reads the first line of the kernel's transparent huge page setting, where the active mode is
// bracketed among the choices, and returns the text between the first '[' and the first ']'; for
// "always [madvise] never" that is "madvise". A missing file or a line without brackets gives "",
// which the tests treat as no huge pages.
std::string hugePageMode()
{
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(in, text);
    const auto open = text.find('['), close = text.find(']');
    return open == std::string::npos || close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
}

// The lines /proc/self/smaps gives for the mapping holding `address`.
struct Mapping {
    // False when no mapping in /proc/self/smaps covers the address, as after the block is
    // unmapped.
    bool found = false;
    std::uintptr_t begin = 0, end = 0;
    std::string flags;     // VmFlags
    int thpEligible = -1;  // THPeligible, -1: not reported
    // Kilobytes of the mapping held on transparent huge pages; 0 when the line is absent.
    long anonHugeKb = 0;
    long rssKb = 0;
};

// Walks /proc/self/smaps, where each mapping is a header line "begin-end perms ..." followed by
// "Key: value" lines. Once a header whose half-open range holds the address is found, its detail
// lines fill the result, and the next header ends the walk. Without a match, found stays false and
// every count keeps its default.
Mapping mappingOf(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream in("/proc/self/smaps");
    Mapping m;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        std::uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        // A header is told from a detail line by two hex numbers joined by '-' and a first space
        // before the first colon: a detail line such as "Rss: 4 kB" has its colon first, while a
        // header's colons, as in the device field, come later.
        if (head >> std::hex >> begin >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
            if (inside) break;
            inside = at >= begin && at < end;
            if (inside) {
                m.found = true;
                m.begin = begin;
                m.end = end;
            }
            continue;
        }
        if (!inside) continue;
        // Each value is read after its key; std::stoi and std::stol skip the leading spaces and
        // stop at the " kB" unit.
        if (line.rfind("VmFlags:", 0) == 0) m.flags = line.substr(8);
        else if (line.rfind("THPeligible:", 0) == 0) m.thpEligible = std::stoi(line.substr(12));
        else if (line.rfind("AnonHugePages:", 0) == 0) m.anonHugeKb = std::stol(line.substr(14));
        else if (line.rfind("Rss:", 0) == 0) m.rssKb = std::stol(line.substr(4));
    }
    return m;
}

// VmFlags holds space-separated two-letter codes, so only a whole word matches and a flag is never
// found inside another code.
bool hasFlag(const std::string& flags, const char* flag)
{
    std::istringstream words(flags);
    for (std::string w; words >> w;)
        if (w == flag) return true;
    return false;
}

constexpr std::size_t kMb = std::size_t(1) << 20;

} // namespace

TEST(LargeBlock, startsOnA2MbBoundaryZeroFilledAndWritableToItsLastByte)
{
    // Sizes at kLargeBlockBytes, one byte past it, one that is not a whole number of megabytes,
    // and 64 MB, so odd sizes are checked up to their last byte.
    for (const std::size_t bytes : {kLargeBlockBytes, kLargeBlockBytes + 1, 10 * kMb + 123, 64 * kMb}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<unsigned char*>(mapLargeBlock(bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePageBytes, 0u);
        // Fresh anonymous pages read as zero at both ends.
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[bytes - 1], 0);
        std::memset(block, 0x5a, bytes);
        EXPECT_EQ(block[bytes - 1], 0x5a);
        unmapLargeBlock(block, bytes);
        EXPECT_FALSE(mappingOf(block).found) << "given back to the system whole";
    }
}

TEST(LargeBlock, isAdvisedOntoHugePagesBeforeItIsTouched)
{
    const std::string mode = hugePageMode();
    // Both "always" and "madvise" go on: the advice on the mapping is checked, not what the system
    // does unasked.
    if (mode.empty() || mode == "never") GTEST_SKIP() << "the system gives no huge pages (mode: " << mode << ")";
    const std::size_t bytes = 16 * kMb;
    auto* block = static_cast<char*>(mapLargeBlock(bytes));
    const Mapping before = mappingOf(block);
    ASSERT_TRUE(before.found);
    EXPECT_EQ(before.begin, reinterpret_cast<std::uintptr_t>(block)) << "a mapping of its own";
    // "hg" is the VmFlags code for MADV_HUGEPAGE advice, present before any byte is written.
    EXPECT_TRUE(hasFlag(before.flags, "hg")) << before.flags;
    // Kernels that do not print THPeligible leave it at -1, and the check is skipped.
    if (before.thpEligible >= 0) {
        EXPECT_EQ(before.thpEligible, 1);
    }
    // Writing every byte brings all pages in, so AnonHugePages can show what the system gave.
    std::memset(block, 1, bytes);
    // Whether a huge page is at hand at the fault is the system's to say
    // (its memory may be fragmented): told only where it gave any.
    if (mappingOf(block).anonHugeKb == 0) std::printf("no huge page given at this moment\n");
    unmapLargeBlock(block, bytes);
}

TEST(LargeBlock, keepsTheRoomPastWhatIsExpectedOnSmallPages)
{
    if (hugePageMode() == "never") GTEST_SKIP() << "the system gives no huge pages";
    // First case worked through: 3·2^20 + 12345 elements of 8 bytes are 24 MB plus 98760 bytes, so
    // 12 whole 2 MB pages stay huge and the last rows take about 96 KB of the 13th on small pages.
    // At 1.5 MB into the 13th page, Exact still keeps it small, while Estimated takes it whole as
    // a 13th huge page.
    struct Case {
        const char* name;
        std::size_t expected;    // elements of 8 bytes
        Filling filling;
        std::size_t hugePages;   // 2 MB pages left huge at the start
        long smallKbAtMost;      // memory the expected rows take on small pages
    } cases[] = {
        {"ends 96 KB into the 13th 2 MB page", 3 * kMb + 12345, Filling::Exact, 12, 100},
        {"the same, estimated", 3 * kMb + 12345, Filling::Estimated, 12, 100},
        {"ends 1.5 MB into it", 3 * kMb + 196608, Filling::Exact, 12, 1536},
        {"the same, estimated: the page is taken whole", 3 * kMb + 196608, Filling::Estimated, 13, 0},
        {"ends on a 2 MB boundary", 3 * kMb, Filling::Estimated, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LargeVector<std::uint64_t> column;
        // 4·2^20 elements of 8 bytes are 32 MB, 16 huge pages, of which the cases keep 12 or 13
        // huge.
        column.reserve(4 * kMb);  // 32 MB
        column.resize(1000);
        // The 1000 rows already written, 8000 bytes, lie in the first page; only the expected
        // count decides where the huge part ends.
        expectFilledTo(column, c.expected, c.filling);
        const char* begin = reinterpret_cast<const char*>(column.data());
        const Mapping head = mappingOf(begin);
        const Mapping tail = mappingOf(begin + c.hugePages * kHugePageBytes);
        EXPECT_TRUE(hasFlag(head.flags, "hg")) << head.flags;
        // The huge part ends exactly at the boundary after hugePages pages, so the block is split
        // into two mappings with different advice.
        EXPECT_EQ(head.end, reinterpret_cast<std::uintptr_t>(begin) + c.hugePages * kHugePageBytes);
        // "nh" is the VmFlags code for MADV_NOHUGEPAGE.
        EXPECT_TRUE(hasFlag(tail.flags, "nh")) << tail.flags;
        if (tail.thpEligible >= 0) {
            EXPECT_EQ(tail.thpEligible, 0);
        }
        // No written row lies in the tail yet, so its resident memory must stay within
        // smallKbAtMost.
        EXPECT_LE(tail.rssKb, c.smallKbAtMost) << "nothing past the expected rows is taken";
        // The room is still there to fill.
        column.resize(column.capacity(), 7);
        // Filling to capacity shows the small-page room is usable up to the last element.
        EXPECT_EQ(column.back(), 7u);
    }
}

TEST(LargeBlock, containersKeepTheirValuesAcrossTheSmallAndLargeSizes)
{
    LargeVector<std::uint32_t> values;
    // 3,000,000 four-byte values are 12 MB, so growth passes from heap storage into a mapping of
    // its own.
    for (std::uint32_t i = 0; i < 3'000'000; ++i) values.push_back(i);  // grows from the heap into a mapping
    // Only a mapping gives the 2 MB alignment, so this shows the values moved into one and kept
    // their order.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % kHugePageBytes, 0u);
    bool inOrder = true;
    for (std::uint32_t i = 0; i < values.size(); ++i) inOrder = inOrder && values[i] == i;
    EXPECT_TRUE(inOrder);
    values.clear();
    values.shrink_to_fit();
    EXPECT_EQ(values.capacity(), 0u);

    LargeString arena;
    // 600,000 appends of 8 characters make 4,800,000 bytes, and the last 8 begin at 4,799,992.
    for (int i = 0; i < 600'000; ++i) arena.append("ABCDEFGH");
    EXPECT_EQ(arena.size(), 4'800'000u);
    EXPECT_EQ(arena.substr(4'799'992), "ABCDEFGH");

    // kLargeBlockBytes / 8 elements of 8 bytes fill exactly kLargeBlockBytes; the write reaches
    // the last one.
    LargeBuffer<std::uint64_t> scratch(kLargeBlockBytes / 8);
    scratch.get()[kLargeBlockBytes / 8 - 1] = 42;
    EXPECT_EQ(scratch.get()[kLargeBlockBytes / 8 - 1], 42u);
}
