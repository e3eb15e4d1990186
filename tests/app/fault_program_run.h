#pragma once
// The real program in a program folder of its own, for the fault tests:
// a copy of the executable, its data file, a private data folder for the
// recovery copies, and a run that is started, watched and ended from
// outside the way the desktop ends it (signals).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_bytes.h"

namespace fault {

inline const std::string kHeader =
    "d_scadenza\tdescrizione\tdata_documento\tn_documento\tt_documento\timporto_attivo\t"
    "importo_passivo\tsaldo\tt_inserimento\tNumScad\r\n";

// Windows-1252 bytes of a UTF-8 literal's few accented letters, so that the
// file holds what the program holds.
inline std::string cp1252(const std::string& text)
{
    const std::pair<const char*, char> map[] = {{"à", '\xE0'}, {"è", '\xE8'}, {"ì", '\xEC'},
                                                {"ò", '\xF2'}, {"ù", '\xF9'}, {"€", '\x80'}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        bool mapped = false;
        for (const auto& [utf8, byte] : map) {
            if (text.compare(at, std::strlen(utf8), utf8) == 0) {
                out.push_back(byte);
                at += std::strlen(utf8);
                mapped = true;
                break;
            }
        }
        if (!mapped) out.push_back(text[at++]);
    }
    return out;
}

// A register of `rows` entries in exactly the form the program writes
// (Italian settings), every field set, due dates ascending.
inline std::string canonicalRegister(int rows)
{
    std::string text = kHeader;
    for (int i = 0; i < rows; ++i) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "%02d/%02d/%04d\tScadenza numero %d, àèìòù €\t%02d/01/2025\tDOC-%d\t%d,50\t%d,00\t0,00\t%d,00\t%s\t"
                      "2601%02d1200%02d\r\n",
                      1 + i % 28, 1 + (i / 28) % 12, 2026 + i / 336, i, 1 + i % 28, i, i * 3, i, i, i % 3 ? " " : "S",
                      1 + i % 28, i % 60);
        text += line;
    }
    return cp1252(text);
}

class ProgramFolder {
public:
    ProgramFolder()
    {
        root_.setAutoRemove(true);
        ::chmod(root_.path().toLocal8Bit().constData(), 0755);
        dir = root_.path().toStdString() + "/program/";
        data = root_.path().toStdString() + "/data";
        home = root_.path().toStdString() + "/home";
        QDir().mkpath(QString::fromStdString(dir));
        QDir().mkpath(QString::fromStdString(data));
        QDir().mkpath(QString::fromStdString(home));
    }
    // Copies the executable into `folder` (the program folder unless told).
    void install(const std::string& folder = {})
    {
        const std::string target = (folder.empty() ? dir : folder) + "scadenzario";
        QFile::remove(QString::fromStdString(target));
        QFile::copy(QStringLiteral(SCAD_EXE), QString::fromStdString(target));
        ::chmod(target.c_str(), 0755);
    }
    std::string dataFile() const { return dir + "Scaddata.dat"; }
    // The environment of a run in another desktop session (a runtime
    // folder of its own), where a copy running in this one cannot be asked
    // to come forward: only the register's lock keeps it out.
    std::vector<std::string> otherSession() const
    {
        const std::string runtime = root() + "/other-session";
        ::mkdir(runtime.c_str(), 0700);
        return {"XDG_RUNTIME_DIR=" + runtime};
    }
    std::string recoveryFolder() const { return data + "/Scadenzario/"; }
    // Every file in the recovery folder, by name, but the dated backups of
    // replaced registers and the notes an end left for the next start,
    // which share it.
    std::vector<std::string> recoveryFiles() const { return filesOfRecoveryFolder(""); }
    // The dated backups alone.
    std::vector<std::string> backupFiles() const { return filesOfRecoveryFolder("Scaddata-backup-"); }
    // The notes alone.
    std::vector<std::string> noteFiles() const { return filesOfRecoveryFolder("Scaddata-avviso-"); }
    // The files of the program folder besides the executable.
    QStringList programFiles() const
    {
        QStringList names = QDir(QString::fromStdString(dir)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("scadenzario"));
        return names;
    }
    std::string root() const { return root_.path().toStdString(); }

    std::string dir, data, home;

private:
    // Those whose names start with `kind`; "": those of no other kind.
    std::vector<std::string> filesOfRecoveryFolder(const char* kind) const
    {
        const QStringList names = QDir(QString::fromStdString(recoveryFolder())).entryList(QDir::Files | QDir::Hidden);
        std::vector<std::string> out;
        for (const QString& n : names) {
            const bool backup = n.startsWith(QStringLiteral("Scaddata-backup-"));
            const bool note = n.startsWith(QStringLiteral("Scaddata-avviso-"));
            if (*kind ? n.startsWith(QLatin1String(kind)) : !backup && !note) out.push_back(n.toStdString());
        }
        return out;
    }

    QTemporaryDir root_;
};

// One run of the program: started with fork/exec so that its environment
// and user are ours to choose; ended with signals.
class ProgramRun {
public:
    // `prefix`: a command to run the program through (setpriv ...);
    // `arguments`: the program's command line after its name.
    ProgramRun(const ProgramFolder& folder, const std::vector<std::string>& prefix = {},
               const std::vector<std::string>& extraEnv = {}, const std::vector<std::string>& arguments = {})
    {
        std::vector<std::string> args = prefix;
        args.push_back(folder.dir + "scadenzario");
        args.insert(args.end(), arguments.begin(), arguments.end());
        // The locale the test runs under (the Italian one, as tools/test.sh
        // sets it up), as on a user's desktop.
        const char* locale = std::getenv("LC_ALL");
        std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", std::string("LC_ALL=") + (locale ? locale : "C"),
                                        "XDG_DATA_HOME=" + folder.data,
                                        "HOME=" + folder.home, "XDG_RUNTIME_DIR=" + folder.home,
                                        "PATH=/usr/bin:/bin:/usr/sbin:/sbin"};
        // A sanitizer build keeps the options the tests run under.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
        for (const std::string& e : extraEnv) {
            const std::string name = e.substr(0, e.find('=') + 1);
            std::erase_if(env, [&](const std::string& x) { return x.rfind(name, 0) == 0; });
            env.push_back(e);
        }
        outputPath_ = folder.root() + "/program-output.txt";
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char*> argv, envp;
            for (auto& a : args) argv.push_back(a.data());
            for (auto& e : env) envp.push_back(e.data());
            argv.push_back(nullptr);
            envp.push_back(nullptr);
            const int log = ::open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(log, 1);
            ::dup2(log, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~ProgramRun()
    {
        if (pid_ > 0 && !finished_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }

    // True once the program listens for SIGTERM (it then ends in order).
    bool listening() const
    {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) == 0)
                return (std::strtoull(line.c_str() + 7, nullptr, 16) >> (SIGTERM - 1)) & 1;
        }
        return false;
    }
    // True while the program's main thread waits in its event loop.
    bool waitingForInput() const
    {
        std::ifstream syscallFile("/proc/" + std::to_string(pid_) + "/syscall");
        long number = -1;
        syscallFile >> number;
        return number == SYS_poll || number == SYS_ppoll;
    }
    // Waits until the program has started and waits for the user (a window
    // or a box is up). False when it ended or never got there.
    bool waitUntilIdle(int seconds = 60)
    {
        int idleSamples = 0;
        for (int i = 0; i < seconds * 50; ++i) {
            if (ended()) return false;
            idleSamples = listening() && waitingForInput() ? idleSamples + 1 : 0;
            if (idleSamples >= 5) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    bool ended()
    {
        if (finished_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        finished_ = true;
        status_ = status;
        return true;
    }

    // Ends the run as the desktop would: SIGTERM, and again for each box
    // that is up at the end, until the process is gone. Returns its exit
    // status (-1: it had to be killed).
    int endWithSigterm(int seconds = 120)
    {
        for (int i = 0; i < seconds * 10; ++i) {
            if (ended()) return exitCode();
            if (waitingForInput() || i % 10 == 0) ::kill(pid_, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        finished_ = true;
        return -1;
    }
    // Waits for the end without doing anything.
    int waitForEnd(int seconds = 60)
    {
        for (int i = 0; i < seconds * 50 && !ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ended() ? exitCode() : -1;
    }
    int exitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_); }
    // What the program wrote on its standard output and error, to show
    // beside a failed check.
    std::string output() const { return readBytes(outputPath_); }
    bool killedBy(int signal) const { return WIFSIGNALED(status_) && WTERMSIG(status_) == signal; }

private:
    pid_t pid_ = -1;
    std::string outputPath_;
    bool finished_ = false;
    int status_ = 0;
};

// Runs a shell command; true when it succeeded.
inline bool shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline bool isRoot() { return ::geteuid() == 0; }

// Runs the program as an unprivileged user when we are root (root writes
// anyway); empty when that is impossible here.
inline std::vector<std::string> unprivileged()
{
    if (!isRoot()) return {"/usr/bin/env"};
    if (!shell("setpriv --reuid=nobody --regid=nogroup --clear-groups true")) return {};
    return {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
}

inline void giveToNobody(const std::string& path)
{
    if (isRoot()) shell("chown -R nobody:nogroup '" + path + "'");
}

} // namespace fault
