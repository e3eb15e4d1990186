// The program on a Wayland desktop with no X server at all: started on a
// headless Weston compositor, it draws through Qt's Wayland platform, and
// SIGTERM ends it the usual way, writing the register.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QStandardPaths>

#include "fault_program_run.h"

namespace {

using namespace fault;

// A headless Weston on a socket of its own, in a runtime folder of its own.
class HeadlessWeston {
public:
    explicit HeadlessWeston(const std::string& runtimeDir) : runtimeDir_(runtimeDir)
    {
        ::mkdir(runtimeDir.c_str(), 0700);
        socket_ = "scad-wayland-" + std::to_string(::getpid());
        const std::string weston = QStandardPaths::findExecutable(QStringLiteral("weston")).toStdString();
        if (weston.empty()) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            const std::string log = runtimeDir + "/weston.log";
            const std::string socketArg = "--socket=" + socket_;
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execl(weston.c_str(), "weston", "--backend=headless-backend.so", socketArg.c_str(), "--idle-time=0",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~HeadlessWeston()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Waits until the compositor listens on its socket.
    bool ready()
    {
        const std::string path = runtimeDir_ + "/" + socket_;
        for (int i = 0; pid_ > 0 && i < 300; ++i) {
            struct stat st{};
            if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool installed() const { return pid_ > 0; }
    std::string socket() const { return socket_; }
    std::string log() const { return readBytes(runtimeDir_ + "/weston.log"); }

private:
    std::string runtimeDir_, socket_;
    pid_t pid_ = -1;
};

// True when the process has loaded Qt's Wayland platform plugin.
bool usesWaylandPlatform(pid_t pid)
{
    return readBytes("/proc/" + std::to_string(pid) + "/maps").find("libqwayland") != std::string::npos;
}

TEST(Wayland, runsNativelyAndWritesTheRegisterOnSigterm)
{
    ProgramFolder folder;
    folder.install();
    const std::string runtime = folder.home + "/runtime";
    HeadlessWeston weston(runtime);
    if (!weston.installed()) GTEST_SKIP() << "no weston here";
    ASSERT_TRUE(weston.ready()) << weston.log();

    // LF line ends and rows out of order: only a written register has the program's own form.
    writeBytes(folder.dataFile(), "d_scadenza\tdescrizione\n05/03/2030\tdopo\n01/01/2030\tprima\n");
    ProgramRun run(folder, {},
                   {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + weston.socket(), "XDG_RUNTIME_DIR=" + runtime});
    ASSERT_TRUE(run.waitUntilIdle()) << run.output();
    EXPECT_TRUE(usesWaylandPlatform(run.pid())) << run.output();

    EXPECT_EQ(run.endWithSigterm(), 0) << run.output();
    const std::string written = readBytes(folder.dataFile());
    EXPECT_EQ(written.substr(0, kHeader.size()), kHeader);
    EXPECT_LT(written.find("\tprima\t"), written.find("\tdopo\t"));
    EXPECT_EQ(folder.programFiles(), QStringList{QStringLiteral("Scaddata.dat")});
}

} // namespace
