#include "data/data_module.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cctype>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data/program_files.h"
#include "data/recovery_copy.h"
#include "file_bytes.h"
#include "shared_folder_users.h"

// The data module finds its folder from the running executable and reads and
// writes the data file there. So these tests copy a small program
// (data_module_child.cpp) into a folder of their own and run the copy, which
// creates and destroys one data module and notes what it saw in a log.

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class DataModuleTest : public ::testing::Test {
public:
    DataModuleTest()
    {
        char tmpl[] = "/tmp/dm1_test.XXXXXX";
        folder = std::string(::mkdtemp(tmpl)) + "/";
        dataFile = folder + "Scaddata.dat";
        fs::copy_file(SCAD_DM1_CHILD, folder + "scadenzario_child");
    }
    ~DataModuleTest() override
    {
        std::error_code ec;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder, ec);
        if (!logDir.empty()) fs::remove_all(logDir, ec);
    }

    // Runs the copy once; returns the lines of its log.
    // `plain`: the copy runs without root's powers over permissions.
    // `userFolder`: the home and data folder of the run, the log's unless told.
    std::vector<std::string> run(bool plain = false, std::string userFolder = {})
    {
        const std::string log = logFolder() + "log.txt";
        fs::remove(log);
        // Whatever the module keeps in the user's folders stays in the log's.
        if (userFolder.empty()) userFolder = logFolder();
        const std::string command = "HOME='" + userFolder + "' XDG_DATA_HOME='" + userFolder +
            "' SCAD_DM1_CHILD_LOG='" + log + "' " + (plain ? "SCAD_DM1_CHILD_PLAIN=1 " : "") + "'" + folder +
            "scadenzario_child' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::vector<std::string> lines;
        std::istringstream in(readBytes(log));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The log lives apart from the program folder, so that it never shows
    // among the files the data module leaves there.
    std::string logFolder()
    {
        if (logDir.empty()) {
            char tmpl[] = "/tmp/dm1_log.XXXXXX";
            logDir = std::string(::mkdtemp(tmpl)) + "/";
        }
        return logDir;
    }

    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder, dataFile, logDir;
};

const std::string kHeader =
    "d_scadenza\tdescrizione\tdata_documento\tn_documento\tt_documento\timporto_attivo\t"
    "importo_passivo\tsaldo\tt_inserimento\tNumScad\r\n";

TEST_F(DataModuleTest, startsEmptyWithoutAFileAndWritesTheHeaderAtTheEnd)
{
    EXPECT_THAT(run(), ElementsAre("folder: " + folder, "rows: 0", "current: " + std::to_string(platform::kNoPosition),
                                   "DM1: this", "DM1 after: none"));
    EXPECT_EQ(readBytes(dataFile), kHeader);
}

TEST_F(DataModuleTest, rewritesAFileInTheFormItWrites)
{
    writeBytes(dataFile, readBytes(SCAD_TEST_DATA "/fixtures/reordered_lf.dat"));
    EXPECT_THAT(run(), ElementsAre("folder: " + folder, "rows: 3", "current: 0", "DM1: this", "DM1 after: none"));
    EXPECT_EQ(readBytes(dataFile),
              kHeader + "05/01/2030\tprima\t01/01/1900\t\t0,00\t150,00\t0,00\t150,00\t \t300101000001\r\n"
                        "10/01/2030\tterza\t01/01/1900\t\t0,00\t0,00\t0,00\t-5,00\t \t300101000003\r\n"
                        "10/01/2030\tseconda\t01/01/1900\t\t0,00\t0,00\t0,00\t\t \t300101000002\r\n");
}

TEST_F(DataModuleTest, keepsACopyOfAFileReadOnlyInPartNeverOverwritingAnEarlierCopy)
{
    const std::string original = readBytes(SCAD_TEST_DATA "/fixtures/grouped_amount_line4.dat");
    const std::string copy = dataFile + ".bak-20261211-134507";
    for (const std::string& name : {copy, copy + "-2"}) {
        SCOPED_TRACE(name);
        writeBytes(dataFile, original);
        const auto log = run();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[0], "error: '1.234,50' is not a valid floating point value for field 't_documento'");
        EXPECT_EQ(log[1], "La lettura del file si è fermata alla riga 4: il file originale è stato conservato "
                          "intatto in \"" + name + "\".");
        EXPECT_EQ(readBytes(name), original);
        // The entries before the bad line are written back.
        EXPECT_THAT(readBytes(dataFile), HasSubstr("\tdue\t"));
        EXPECT_THAT(readBytes(dataFile), ::testing::Not(HasSubstr("\ttre\t")));
    }
    EXPECT_EQ(readBytes(copy), original);
    EXPECT_THAT(files(), ElementsAre("Scaddata.dat", "Scaddata.dat.bak-20261211-134507",
                                     "Scaddata.dat.bak-20261211-134507-2", "scadenzario_child"));
}

struct UntouchableFile {
    const char* name;
    // Makes the data file; `plain`: the module must run without root's powers.
    std::function<void(DataModuleTest&, bool& plain)> make;
    std::string startMessage;  // the start's box, after "error: "; {path}: the data file's path
    std::string why;           // how the end's box says why the file was kept
};

// A data file the module could not read, or not wholly with no copy of it
// kept, is never replaced: the register of the run goes to the recovery
// copy, and both boxes say so.
class UntouchedDataFile : public DataModuleTest, public ::testing::WithParamInterface<UntouchableFile> {};

const std::string kKept = "Il file non verrà sovrascritto: alla chiusura il registro di questa sessione verrà "
                          "salvato nella copia di recupero.";

const UntouchableFile kUntouchable[] = {
    {"unreadable",
     [](DataModuleTest& t, bool& plain) {
         writeBytes(t.dataFile, kHeader + "05/03/2030\tuno\r\n");
         ::chmod(t.dataFile.c_str(), 0200);
         plain = true;
     },
     "Cannot open file \"{path}\". Permission denied.\n" + kKept, "all'avvio non è stato possibile leggerlo"},
    {"a folder",
     [](DataModuleTest& t, bool&) { fs::create_directory(t.dataFile); },
     "Cannot open file \"{path}\". Is a directory.\n" + kKept, "all'avvio non è stato possibile leggerlo"},
    {"damaged and no copy can be kept",
     [](DataModuleTest& t, bool& plain) {
         writeBytes(t.dataFile, readBytes(SCAD_TEST_DATA "/fixtures/grouped_amount_line4.dat"));
         ::chmod(t.folder.c_str(), 0555);
         plain = true;
     },
     "'1.234,50' is not a valid floating point value for field 't_documento'\nLa lettura del file si è fermata "
     "alla riga 4 e non è stato possibile conservarne una copia (Permission denied). " + kKept,
     "all'avvio è stato letto solo in parte e non è stato possibile conservarne una copia"},
    {"a link to nothing",
     [](DataModuleTest& t, bool&) { fs::create_symlink(t.folder + "gone.dat", t.dataFile); },
     "Il file dei dati \"{path}\" è un collegamento a \"{folder}gone.dat\", che non esiste: il programma non lo "
     "legge e non lo sovrascrive.\n" + kKept,
     "non è un file ordinario"},
    {"a FIFO",
     [](DataModuleTest& t, bool&) { ::mkfifo(t.dataFile.c_str(), 0644); },
     "Il file dei dati \"{path}\" è una FIFO (pipe con nome): il programma non lo legge e non lo sovrascrive.\n"
         + kKept,
     "non è un file ordinario"},
};

std::string withPaths(std::string text, const std::string& path, const std::string& folder)
{
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"{path}", path}, {"{folder}", folder}})
        for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
    return text;
}

TEST_P(UntouchedDataFile, keepsTheFileAndPutsTheRegisterInTheRecoveryCopy)
{
    bool plain = false;
    GetParam().make(*this, plain);
    struct stat before{};
    ::lstat(dataFile.c_str(), &before);
    const std::string bytesBefore = S_ISREG(before.st_mode) ? readBytes(dataFile) : std::string();
    const auto log = run(plain);
    ::chmod(folder.c_str(), 0755);
    ::chmod(dataFile.c_str(), 0644);

    const std::string copy = logFolder() + "Scadenzario/Scaddata-recupero-" + ProgramDirTag(folder) + ".dat";
    std::string boxes;  // the log splits a box's lines
    for (const std::string& line : log) boxes += line + "\n";
    EXPECT_THAT(boxes, HasSubstr("error: " + withPaths(GetParam().startMessage, dataFile, folder) + "\n"));
    EXPECT_THAT(boxes, HasSubstr("error: Il file dei dati \"" + dataFile + "\" non è stato sovrascritto: "
                                 + GetParam().why + ".\nIl registro di questa sessione non è andato perso: è stato "
                                 "salvato in \"" + copy + "\". Al prossimo avvio il programma proporrà di "
                                 "ripristinarlo.\n"));
    EXPECT_THAT(boxes, ::testing::Not(HasSubstr("Cannot create file")));
    struct stat after{};
    ::lstat(dataFile.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, never replaced";
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    if (S_ISREG(before.st_mode)) {
        EXPECT_EQ(readBytes(dataFile), bytesBefore);
    }
    EXPECT_THAT(readBytes(copy), ::testing::StartsWith(kHeader)) << "the register of the run";
}

INSTANTIATE_TEST_SUITE_P(Files, UntouchedDataFile, ::testing::ValuesIn(kUntouchable), [](const auto& info) {
    std::string name = info.param.name;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

TEST_F(DataModuleTest, keepsTheReplacedFileAsADatedBackupWithTheRecoveryCopies)
{
    const std::string original = readBytes(SCAD_TEST_DATA "/fixtures/reordered_lf.dat");
    writeBytes(dataFile, original);
    run();
    const std::string backups = logFolder() + "Scadenzario/";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(backups)) names.push_back(e.path().filename().string());
    ASSERT_THAT(names, ElementsAre(::testing::MatchesRegex("Scaddata-backup-[0-9a-f]{16}-20261211-134507\\.dat")));
    EXPECT_EQ(readBytes(backups + names[0]), original);
    EXPECT_NE(readBytes(dataFile), original) << "and the register is written in its own form";
}

TEST_F(DataModuleTest, writesTheRegisterAndSaysSoWhenNoBackupCanBeMade)
{
    writeBytes(dataFile, readBytes(SCAD_TEST_DATA "/fixtures/reordered_lf.dat"));
    const std::string closed = logFolder() + "closed/";
    fs::create_directory(closed);
    ::chmod(closed.c_str(), 0500);
    const auto log = run(true, closed);
    ::chmod(closed.c_str(), 0700);
    EXPECT_THAT(log, ::testing::Contains(::testing::StartsWith(
                         "error: Il registro è stato salvato, ma non è stato possibile conservare una copia di "
                         "sicurezza del file precedente: ")));
    EXPECT_THAT(readBytes(dataFile), ::testing::StartsWith(kHeader));
    EXPECT_THAT(readBytes(dataFile), HasSubstr("\tprima\t"));
}

// Two ordinary users of an office share the program folder (2775). Anna
// runs the program; Bruno, meanwhile or before, leaves something at the
// data file's name. Whatever he leaves, nothing of Anna's is written
// through it, her register of the run is kept in her recovery copy, and
// the box says why; left alone, the shared register stays shared.
struct SharedFolderCase {
    const char* name;
    std::function<void(const std::string& dataFile, const std::string& annasHome)> before, meanwhile;
    std::string startBox;  // the start's box, "" for none; {path}: the data file
    std::string why;       // why the end left the name alone, "" when the register was written there
    bool keptFromStart = false;  // the start already refused the name
};

class OfficeFolder : public ::testing::Test {
protected:
    OfficeFolder()
    {
        char tmpl[] = "/tmp/dm1_shared.XXXXXX";
        root = ::mkdtemp(tmpl);
        ::chmod(root.c_str(), 0755);
        folder = root + "/ufficio/";
        shared_folder::makeSharedFolder(folder);
        dataFile = folder + "Scaddata.dat";
        fs::copy_file(SCAD_DM1_CHILD, folder + "scadenzario_child");
        ::chmod((folder + "scadenzario_child").c_str(), 0755);
        home = root + "/anna/";
        ::mkdir(home.c_str(), 0700);
        ::chown(home.c_str(), shared_folder::kAnna, shared_folder::kOffice);
        writeBytes(home + ".bashrc", "alias ll='ls -l'\n");
        ::chown((home + ".bashrc").c_str(), shared_folder::kAnna, shared_folder::kOffice);
    }
    ~OfficeFolder() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Anna's run, paused while the register is open for `meanwhile` (done
    // as root here, with the users' ids where it matters). Returns the log.
    std::vector<std::string> runAsAnna(const std::function<void()>& meanwhile)
    {
        const std::string log = home + "log.txt", pause = home + "go";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const gid_t groups[] = {shared_folder::kOffice};
            if (::setgroups(1, groups) != 0 || ::setresgid(shared_folder::kOffice, shared_folder::kOffice,
                                                           shared_folder::kOffice) != 0 ||
                ::setresuid(shared_folder::kAnna, shared_folder::kAnna, shared_folder::kAnna) != 0)
                ::_exit(3);
            ::umask(022);
            const std::string exe = folder + "scadenzario_child";
            std::vector<std::string> env = {"HOME=" + home, "XDG_DATA_HOME=" + home + "data",
                                            "SCAD_DM1_CHILD_LOG=" + log, "SCAD_DM1_CHILD_PAUSE=" + pause};
            std::vector<char*> envp;
            for (auto& e : env) envp.push_back(e.data());
            envp.push_back(nullptr);
            char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
            ::execve(exe.c_str(), argv, envp.data());
            ::_exit(127);
        }
        for (int i = 0; i < 3000 && ::access((pause + ".ready").c_str(), F_OK) != 0; ++i) ::usleep(10000);
        if (meanwhile) meanwhile();
        writeBytes(pause, "");
        // A start that blocks is a fault of its own, not a test that hangs.
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 6000 && !ended; ++i) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) ::usleep(10000);
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(ended) << "the run never ended";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::vector<std::string> lines;
        std::istringstream in(readBytes(log));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::string root, folder, dataFile, home;
};

class SharedFolder : public OfficeFolder, public ::testing::WithParamInterface<SharedFolderCase> {};

// Bruno's hand in the folder.
void asBruno(const std::function<bool()>& work) { EXPECT_TRUE(shared_folder::runAs(shared_folder::kBruno, work)); }

void linkToAnnasStartupFile(const std::string& dataFile, const std::string& home)
{
    asBruno([&] { return ::unlink(dataFile.c_str()) >= -1 && ::symlink((home + ".bashrc").c_str(), dataFile.c_str()) == 0; });
}

const SharedFolderCase kSharedFolderCases[] = {
    {"left alone, the register stays shared through the group", nullptr, nullptr, "", ""},
    {"Bruno links the data file to Anna's startup file meanwhile", nullptr, linkToAnnasStartupFile, "",
     "è un collegamento creato da un altro utente (\"utente 64102\")"},
    {"Bruno puts a file of his own in its place meanwhile", nullptr,
     [](const std::string& dataFile, const std::string&) {
         asBruno([&] {
             writeBytes(dataFile + ".bruno", kHeader + "01/01/2031\tdi Bruno\r\n");
             // One the office may write: only that it is not the file read stops Anna's run.
             ::chmod((dataFile + ".bruno").c_str(), 0664);
             return ::rename((dataFile + ".bruno").c_str(), dataFile.c_str()) == 0;
         });
     },
     "", "è stato sostituito da un altro file dopo che il programma lo ha letto o scritto"},
    {"Bruno's link is there from the start", linkToAnnasStartupFile, nullptr,
     "Il file dei dati \"{path}\" è un collegamento creato da un altro utente (\"utente 64102\"): il programma non "
     "lo legge e non lo sovrascrive.\n" + kKept,
     "è un collegamento creato da un altro utente (\"utente 64102\")", true},
};

TEST_P(SharedFolder, writesNothingOfTheUsersThroughWhatAnotherUserLeftAtTheName)
{
    if (!shared_folder::canActAsUsers()) GTEST_SKIP() << "needs root to act as two ordinary users";
    const SharedFolderCase& c = GetParam();
    // Anna's register, shared with the office through its group, in a form
    // the end of the run rewrites.
    writeBytes(dataFile, readBytes(SCAD_TEST_DATA "/fixtures/reordered_lf.dat"));
    ::chown(dataFile.c_str(), shared_folder::kAnna, shared_folder::kOffice);
    ::chmod(dataFile.c_str(), 0660);
    if (c.before) c.before(dataFile, home);
    const std::string bashrc = readBytes(home + ".bashrc");

    const auto log = runAsAnna([&] {
        if (c.meanwhile) c.meanwhile(dataFile, home);
    });
    std::string boxes;
    for (const std::string& line : log) boxes += line + "\n";

    EXPECT_EQ(readBytes(home + ".bashrc"), bashrc) << "the startup file is never written";
    struct stat rc{};
    ::stat((home + ".bashrc").c_str(), &rc);
    EXPECT_EQ(rc.st_uid, shared_folder::kAnna);
    const std::string copy = home + "data/Scadenzario/Scaddata-recupero-" + ProgramDirTag(folder) + ".dat";
    if (!c.startBox.empty()) {
        EXPECT_THAT(boxes, HasSubstr("error: " + withPaths(c.startBox, dataFile, folder) + "\n"));
    }
    if (c.why.empty()) {
        EXPECT_THAT(boxes, ::testing::Not(HasSubstr("error:")));
        EXPECT_THAT(readBytes(dataFile), HasSubstr("\tprima\t"));
        struct stat st{};
        ASSERT_EQ(::lstat(dataFile.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0660u) << "still shared with the office";
        EXPECT_EQ(st.st_gid, shared_folder::kOffice);
        EXPECT_EQ(st.st_uid, shared_folder::kAnna);
        EXPECT_FALSE(fs::exists(copy));
    } else {
        const std::string said = c.keptFromStart
            ? "Il file dei dati \"" + dataFile + "\" non è stato sovrascritto: " + c.why + "\n"
            : "Il file \"" + dataFile + "\" " + c.why + ": non viene sovrascritto.\n";
        EXPECT_THAT(boxes, HasSubstr("error: " + said +
                                     "Il registro di questa sessione non è andato perso: è stato salvato in \""
                                     + copy + "\".")) << boxes;
        EXPECT_THAT(readBytes(copy), HasSubstr(c.startBox.empty() ? "\tprima\t" : "d_scadenza"));
    }
    // What the program made in Anna's folders is hers alone.
    for (const auto& e : fs::recursive_directory_iterator(home + "data")) {
        SCOPED_TRACE(e.path().string());
        struct stat st{};
        ::lstat(e.path().c_str(), &st);
        EXPECT_EQ(st.st_uid, shared_folder::kAnna);
        EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << (st.st_mode & 0777);
    }
    EXPECT_FALSE(fs::exists(folder + "Scaddata.lock")) << "the lock goes with the run";
}

INSTANTIATE_TEST_SUITE_P(TwoUsers, SharedFolder, ::testing::ValuesIn(kSharedFolderCases), [](const auto& info) {
    std::string name = info.param.name;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

// Bruno leaves a large damaged register in the shared folder and, the
// moment Anna's run opens it, renames something of his over its name: a
// link to a file from Anna's private folder, or a FIFO. The copy the start
// keeps of the damaged file is that file, whatever the name leads to by
// then, and the start goes on.
struct SwapCase {
    const char* name;
    // Makes Bruno's thing at `at`; `target`: Anna's private file.
    std::function<bool(const std::string& at, const std::string& target)> make;
};

const SwapCase kSwaps[] = {
    {"a link to Anna s private file",
     [](const std::string& at, const std::string& target) { return ::symlink(target.c_str(), at.c_str()) == 0; }},
    {"a FIFO", [](const std::string& at, const std::string&) { return ::mkfifo(at.c_str(), 0666) == 0; }},
};

class SwapAtOpen : public OfficeFolder, public ::testing::WithParamInterface<SwapCase> {
protected:
    // Bruno, in a process of his own, waits for the data file to be opened
    // and then renames `planted` over it. Returns once he is watching.
    pid_t watchAsBruno(const std::string& planted)
    {
        int ready[2];
        if (::pipe(ready) != 0) return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            const gid_t groups[] = {shared_folder::kOffice};
            if (::setgroups(1, groups) != 0 || ::setresgid(shared_folder::kOffice, shared_folder::kOffice,
                                                           shared_folder::kOffice) != 0 ||
                ::setresuid(shared_folder::kBruno, shared_folder::kBruno, shared_folder::kBruno) != 0)
                ::_exit(3);
            const int watch = ::inotify_init1(IN_CLOEXEC);
            if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_OPEN) < 0) ::_exit(4);
            if (::write(ready[1], "r", 1) != 1) ::_exit(5);
            alignas(inotify_event) char events[4096];
            for (;;) {
                pollfd p{watch, POLLIN, 0};
                if (::poll(&p, 1, 60000) != 1) ::_exit(6);
                const ssize_t n = ::read(watch, events, sizeof events);
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                    if (e->len > 0 && std::string(e->name) == "Scaddata.dat")
                        ::_exit(::rename(planted.c_str(), dataFile.c_str()) == 0 ? 0 : 7);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                }
            }
        }
        ::close(ready[1]);
        char c = 0;
        if (::read(ready[0], &c, 1) != 1) ADD_FAILURE() << "Bruno is not watching";
        ::close(ready[0]);
        return pid;
    }
};

TEST_P(SwapAtOpen, copiesTheDamagedFileThatWasReadAndNeverWhatIsAtItsNameAfterwards)
{
    if (!shared_folder::canActAsUsers()) GTEST_SKIP() << "needs root to act as two ordinary users";
    const std::string privateFolder = home + "privato/", secret = privateFolder + "conti.txt";
    ::mkdir(privateFolder.c_str(), 0700);
    ::chown(privateFolder.c_str(), shared_folder::kAnna, shared_folder::kOffice);
    writeBytes(secret, "il conto segreto di Anna\n");
    ::chown(secret.c_str(), shared_folder::kAnna, shared_folder::kOffice);
    ::chmod(secret.c_str(), 0600);

    // Large, so that the reading still goes on when Bruno's rename lands;
    // damaged at its end.
    std::string damaged = kHeader;
    for (int i = 0; i < 60000; ++i) damaged += "05/01/2030\triga\t01/01/1900\t\t0,00\t150,00\t0,00\t150,00\t \t300101000001\r\n";
    damaged += "31/02/2030\tguasta\r\n";
    const std::string planted = folder + ".bruno";
    asBruno([&] {
        writeBytes(dataFile, damaged);
        ::chmod(dataFile.c_str(), 0664);
        return GetParam().make(planted, secret);
    });
    const pid_t bruno = watchAsBruno(planted);
    ASSERT_GT(bruno, 0);

    const auto log = runAsAnna(nullptr);
    int status = 0;
    ::waitpid(bruno, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "Bruno's swap: " << status;
    std::string boxes;
    for (const std::string& line : log) boxes += line + "\n";

    const std::string copy = dataFile + ".bak-20261211-134507";
    EXPECT_THAT(boxes, HasSubstr("il file originale è stato conservato intatto in \"" + copy + "\"")) << boxes;
    struct stat st{};
    ASSERT_EQ(::lstat(copy.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    const std::string kept = readBytes(copy);
    EXPECT_TRUE(kept == damaged) << "the file that was read, not: " << kept.substr(0, 200);
    // Nothing of Anna's private folder reached the shared one.
    for (const auto& e : fs::directory_iterator(folder)) {
        SCOPED_TRACE(e.path().string());
        if (!e.is_symlink() && e.is_regular_file()) {
            EXPECT_THAT(readBytes(e.path()), ::testing::Not(HasSubstr("conto segreto")));
        }
    }
    EXPECT_FALSE(fs::exists(folder + "Scaddata.lock")) << "the lock goes with the run";
}

INSTANTIATE_TEST_SUITE_P(TwoUsers, SwapAtOpen, ::testing::ValuesIn(kSwaps), [](const auto& info) {
    std::string name = info.param.name;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

// Runs in which the user only looks leave the file as it was, times and
// all, and add no backup: the ten kept are ten different registers.
TEST_F(DataModuleTest, aRunThatChangesNothingLeavesTheFileAndTheBackupsAlone)
{
    writeBytes(dataFile, readBytes(SCAD_TEST_DATA "/fixtures/reordered_lf.dat"));
    run();  // rewrites the file in its own form: one backup of the old form
    struct stat written{};
    ::stat(dataFile.c_str(), &written);
    const std::string register1 = readBytes(dataFile);
    for (int i = 0; i < 3; ++i) run();
    struct stat after{};
    ::stat(dataFile.c_str(), &after);
    EXPECT_EQ(after.st_ino, written.st_ino) << "not replaced";
    EXPECT_EQ(after.st_mtim.tv_nsec, written.st_mtim.tv_nsec);
    EXPECT_EQ(readBytes(dataFile), register1);
    std::vector<std::string> backups;
    for (const auto& e : fs::directory_iterator(logFolder() + "Scadenzario/"))
        if (e.path().filename().string().rfind("Scaddata-backup-", 0) == 0) backups.push_back(e.path().string());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(readBytes(backups[0]), readBytes(SCAD_TEST_DATA "/fixtures/reordered_lf.dat"));

    // The same register written back over a file of the same bytes the newest
    // backup holds: no second copy of it either.
    writeBytes(dataFile, readBytes(SCAD_TEST_DATA "/fixtures/reordered_lf.dat"));
    run();
    std::size_t count = 0;
    for (const auto& e : fs::directory_iterator(logFolder() + "Scadenzario/"))
        count += e.path().filename().string().rfind("Scaddata-backup-", 0) == 0;
    EXPECT_EQ(count, 1u);
}

} // namespace
