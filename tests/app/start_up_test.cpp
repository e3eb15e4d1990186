// A large register is read with the program's heap on huge pages: the
// program restarts itself once for it, and only for it, and a run so
// restarted is the same run (its process, its register written at the end,
// its children's environment as it was started with).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fault_program_run.h"
#include "huge_pages_on_request.h"

namespace {

using namespace fault;

// The environment the running program was last started with.
std::string startedEnvironment(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(StartUp, restartsWithTheHeapOnHugePagesForALargeRegisterOnly)
{
    if (!hugePagesOnRequest()) GTEST_SKIP() << "huge pages are not given on request on this system";
    struct Case {
        int rows;
        bool restarts;
    } cases[] = {{1500, false}, {200000, true}};  // about 0.1 MB and 20 MB
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        ProgramFolder folder;
        folder.install();
        const std::string original = canonicalRegister(c.rows);
        writeBytes(folder.dataFile(), original);
        ProgramRun run(folder);
        ASSERT_TRUE(run.waitUntilIdle(300)) << run.output();
        const std::string environment = startedEnvironment(run.pid());
        EXPECT_EQ(environment.find("glibc.malloc.hugetlb=1") != std::string::npos, c.restarts);
        EXPECT_EQ(run.endWithSigterm(), 0) << run.output();
        EXPECT_EQ(readBytes(folder.dataFile()), original) << "the whole register, written back as read";
    }
}
