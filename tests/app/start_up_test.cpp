// The program runs as the one process it was started as, whatever the size
// of its register: its name in the process list, its environment and its
// children's as it was started with, its register written at the end.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fault_program_run.h"

namespace {

using namespace fault;

std::string procFile(pid_t pid, const char* name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(StartUp, keepsItsNameAndItsEnvironmentAtEveryRegisterSize)
{
    const int rows[] = {1500, 200000};  // about 0.1 MB and 20 MB
    for (const int n : rows) {
        SCOPED_TRACE(n);
        ProgramFolder folder;
        folder.install();
        const std::string original = canonicalRegister(n);
        writeBytes(folder.dataFile(), original);
        ProgramRun run(folder, {}, {"SCAD_TEST_MARK=unchanged"});
        ASSERT_TRUE(run.waitUntilIdle(300)) << run.output();
        // A program that started itself again shows as "exe", the name of
        // the link it was started through.
        EXPECT_EQ(procFile(run.pid(), "comm"), "scadenzario\n");
        const std::string environment = procFile(run.pid(), "environ");
        EXPECT_NE(environment.find(std::string("SCAD_TEST_MARK=unchanged") + '\0'), std::string::npos);
        EXPECT_EQ(environment.find("GLIBC_TUNABLES"), std::string::npos);
        EXPECT_EQ(environment.find("SCADENZARIO_"), std::string::npos);
        EXPECT_EQ(run.endWithSigterm(), 0) << run.output();
        EXPECT_EQ(readBytes(folder.dataFile()), original) << "the whole register, written back as read";
    }
}
