// The recovery copy: where it goes, how the keeper keeps it up to date, and
// the end-of-run fallback that writes the register there.
#include "data/recovery_keeper.h"

#include <sys/time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "data/data_file.h"
#include "data/end_of_run_note.h"
#include "data/fallback_save.h"
#include "data/recovery_copy.h"
#include "data/scad_fields.h"
#include "file_bytes.h"
#include "platform/files/error.h"
#include "platform/regional/regional_settings.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string tempFolder()
{
    char tmpl[] = "/tmp/recovery_test.XXXXXX";
    return std::string(::mkdtemp(tmpl)) + "/";
}

// An environment variable set for one test and put back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class RecoveryTest : public ::testing::Test {
protected:
    RecoveryTest()
        : root(tempFolder()), xdg("XDG_DATA_HOME", root + "data"), home("HOME", root + "home"), table(scad::scheduleFields())
    {
        fs::create_directories(root + "home");
        platform::setCurrentRegional(platform::RegionalSettings::italian());
        platform::pinLocalNow(platform::LocalDateTime{2026, 12, 11, 13, 45, 7});
        scad::setUpScheduleTable(table, scad::NewRows::WithInsertDefaults);
        table.open();
    }
    ~RecoveryTest() override
    {
        platform::pinLocalNow(std::nullopt);
        fs::remove_all(root);
    }

    void addRow(const std::string& due, const std::string& description)
    {
        table.append();
        table.fieldByName("d_scadenza").setAsString(due);
        table.fieldByName("descrizione").setAsString(description);
        table.post();
    }

    // The register as the data file writer writes it.
    std::string savedText()
    {
        const std::string p = root + "expected.dat";
        if (const auto saved = SaveDataFile(table, p); !saved.ok()) ADD_FAILURE() << saved.error().message;
        return readBytes(p);
    }

    // Calls work() until the keeper has nothing more to do, the way the
    // event loop's timer would.
    static void runUntilIdle(RecoveryKeeper& keeper, std::chrono::nanoseconds budget = 8ms)
    {
        for (int i = 0; i < 100000; ++i) {
            const auto next = keeper.work(budget);
            if (!next) return;
            if (*next > 0ns) std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(*next, 5ms));
        }
        FAIL() << "the keeper never became idle";
    }

    std::string root;
    ScopedEnv xdg;
    ScopedEnv home;
    platform::MemTable table;
};

TEST_F(RecoveryTest, placesCopiesInTheUsersDataFolderWithOneNamePerProgramFolder)
{
    EXPECT_EQ(RecoveryFolder(), root + "data/Scadenzario/");
    const std::string a = RecoveryCopyPath("/opt/scadenzario/");
    EXPECT_EQ(a.rfind(root + "data/Scadenzario/Scaddata-recupero-", 0), 0u) << a;
    EXPECT_EQ(a, RecoveryCopyPath("/opt/scadenzario/"));
    EXPECT_NE(a, RecoveryCopyPath("/opt/scadenzario2/"));
    EXPECT_NE(a, RecoveryCopyPath("/home/anna/scadenzario/"));
}

TEST_F(RecoveryTest, usesOnlyTheDataFolderAndSaysWhyWhenItCannotBeMade)
{
    {
        ScopedEnv noXdg("XDG_DATA_HOME", "");
        EXPECT_EQ(RecoveryFolder(), root + "home/.local/share/Scadenzario/");
        struct stat st{};
        ASSERT_EQ(::stat((root + "home/.local/share/Scadenzario").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "the copies' folder is the user's alone";
    }
    // A file where the folder should be: no copy goes anywhere else, the
    // home folder least of all, and the reason names the folder.
    writeBytes(root + "blocked", "");
    ScopedEnv blockedXdg("XDG_DATA_HOME", root + "blocked");
    std::string why;
    EXPECT_EQ(RecoveryFolder(&why), "");
    EXPECT_EQ(why, "non è possibile scrivere nella cartella \"" + root + "blocked/Scadenzario/\" (Not a directory)");
    EXPECT_EQ(RecoveryCopyPath("/opt/scadenzario/"), "");
}

// What an end could not show waits in the recovery folder, for the next
// start of the same program folder alone, and is shown once.
TEST_F(RecoveryTest, keepsWhatAnEndCouldNotShowForTheNextStartOfItsFolderOnce)
{
    EXPECT_EQ(TakeEndOfRunNote(root + "a/"), "");
    EXPECT_EQ(KeepEndOfRunNote(root + "a/", "Il disco è pieno."), "");
    EXPECT_EQ(KeepEndOfRunNote(root + "a/", "Il file \"<b>x</b>\" è una FIFO."), "");
    EXPECT_EQ(KeepEndOfRunNote(root + "b/", "Altro registro."), "");
    const std::string note = root + "data/Scadenzario/Scaddata-avviso-" + ProgramDirTag(root + "a/") + ".txt";
    struct stat st{};
    ASSERT_EQ(::stat(note.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "the user's alone";
    EXPECT_EQ(TakeEndOfRunNote(root + "a/"), "Il disco è pieno.\n\nIl file \"<b>x</b>\" è una FIFO.");
    EXPECT_EQ(TakeEndOfRunNote(root + "a/"), "");
    EXPECT_EQ(TakeEndOfRunNote(root + "b/"), "Altro registro.");
}

TEST_F(RecoveryTest, writesNothingUntilTheRegisterChanges)
{
    addRow("05/03/2030", "prima");
    RecoveryKeeper keeper(table, root + "copy.dat", 0ms);
    int wakeUps = 0;
    keeper.wantsWork = [&] { ++wakeUps; };
    EXPECT_FALSE(keeper.work());
    // Moving the cursor and typing into a pending row are not changes.
    table.first();
    table.append();
    table.fieldByName("descrizione").setAsString("sto scrivendo");
    table.cancel();
    // Nor is what the entry dialog does when it is opened and closed
    // without typing, nor notifications held back and resumed.
    table.refresh();
    table.append();
    table.cancel();
    table.edit();
    table.cancel();
    table.disableControls();
    table.enableControls();
    EXPECT_FALSE(keeper.work());
    EXPECT_EQ(wakeUps, 0);
    EXPECT_FALSE(fs::exists(root + "copy.dat"));
}

TEST_F(RecoveryTest, keepsACopyThatReadsLikeTheDataFileAfterEveryChange)
{
    addRow("05/03/2030", "prima");
    RecoveryKeeper keeper(table, root + "copy.dat", 0ms);
    int wakeUps = 0;
    keeper.wantsWork = [&] { ++wakeUps; };

    addRow("01/01/2030", "seconda");
    addRow("01/01/2031", "terza");  // coalesced with the change before
    EXPECT_EQ(wakeUps, 1);
    runUntilIdle(keeper);
    EXPECT_EQ(keeper.copiesWritten(), 1);
    EXPECT_EQ(readBytes(root + "copy.dat"), savedText());

    table.first();
    table.deleteCurrent();
    runUntilIdle(keeper);
    EXPECT_EQ(keeper.copiesWritten(), 2);
    EXPECT_EQ(readBytes(root + "copy.dat"), savedText());
    for (const auto& entry : fs::directory_iterator(root))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(RecoveryTest, waitsTheDelayBeforeWriting)
{
    RecoveryKeeper keeper(table, root + "copy.dat", std::chrono::hours(1));
    addRow("05/03/2030", "prima");
    const auto next = keeper.work();
    ASSERT_TRUE(next);
    EXPECT_GT(*next, std::chrono::minutes(59));
    EXPECT_FALSE(fs::exists(root + "copy.dat"));
}

TEST_F(RecoveryTest, buildsInSlicesAndSkipsRowsDeletedMeanwhile)
{
    for (int i = 0; i < 3000; ++i) addRow("05/03/2030", "riga " + std::to_string(i));
    RecoveryKeeper keeper(table, root + "copy.dat", 0ms);
    addRow("06/03/2030", "ultima");

    // No time at all per call: one block of rows per slice.
    int slices = 0;
    auto next = keeper.work(0ns);
    while (next && *next == 0ns) {
        if (++slices == 2) {
            // Deleted half way through: the copy in progress skips it, and
            // the next copy follows.
            table.last();
            table.deleteCurrent();
            table.first();
            table.deleteCurrent();
        }
        next = keeper.work(0ns);
    }
    EXPECT_GT(slices, 3);
    runUntilIdle(keeper);
    EXPECT_EQ(keeper.copiesWritten(), 2);
    EXPECT_EQ(readBytes(root + "copy.dat"), savedText());
}

TEST_F(RecoveryTest, leavesTheOldCopyWhenWritingFails)
{
    addRow("05/03/2030", "prima");
    fs::create_directories(root + "copy.dat");  // a folder where the copy goes
    RecoveryKeeper keeper(table, root + "copy.dat", 0ms);
    addRow("06/03/2030", "seconda");
    runUntilIdle(keeper);
    EXPECT_TRUE(keeper.lastWriteFailed());
    EXPECT_TRUE(fs::is_directory(root + "copy.dat"));
    for (const auto& entry : fs::directory_iterator(root))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// Whether a copy holds anything to restore is decided by its content: the
// files' times say nothing when the data file's clock ran ahead.
TEST_F(RecoveryTest, offersACopyThatDiffersFromTheDataFileWhateverTheirTimes)
{
    const std::string programDir = root + "program/";
    fs::create_directories(programDir);
    const std::string data = programDir + "Scaddata.dat";
    const std::string copy = RecoveryCopyPath(programDir);
    const struct {
        const char* name;
        const char* copyBytes;  // nullptr: no copy
        const char* dataBytes;  // nullptr: no data file
        int dataAhead;          // seconds the data file's time is ahead of the copy's
        bool offered;
    } cases[] = {
        {"no copy", nullptr, "dati", 0, false},
        {"copy, no data file", "copia", nullptr, 0, true},
        {"copy differs, newer", "copia", "dati", -10, true},
        {"copy differs, data file ahead", "copia", "dati", 3600, true},
        {"copy differs only in length", "dati e altro", "dati", 3600, true},
        {"copy identical, newer", "dati", "dati", -10, false},
        {"copy identical, older", "dati", "dati", 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(copy);
        fs::remove(data);
        if (c.dataBytes) writeBytes(data, c.dataBytes);
        if (c.copyBytes) writeBytes(copy, c.copyBytes);
        const std::time_t now = std::time(nullptr);
        const timeval copyTime[2] = {{now, 0}, {now, 0}};
        const timeval dataTime[2] = {{now + c.dataAhead, 0}, {now + c.dataAhead, 0}};
        ::utimes(copy.c_str(), copyTime);
        ::utimes(data.c_str(), dataTime);
        const auto offered = PendingRecoveryCopy(programDir, data);
        EXPECT_EQ(offered.has_value(), c.offered);
        if (c.offered) {
            EXPECT_EQ(*offered, copy);
            EXPECT_EQ(readBytes(copy), c.copyBytes) << "left as it was";
        }
        // An identical copy has nothing the data file lacks: it goes.
        if (c.copyBytes && !c.offered) {
            EXPECT_FALSE(fs::exists(copy));
        }
        if (c.dataBytes) {
            EXPECT_EQ(readBytes(data), c.dataBytes);
        }
    }
    // A data file that cannot be read as a file: the copy is offered, and
    // looking never waits on it.
    writeBytes(copy, "copia");
    fs::remove(data);
    ASSERT_EQ(::mkfifo(data.c_str(), 0644), 0);
    EXPECT_EQ(PendingRecoveryCopy(programDir, data), copy);
}

TEST_F(RecoveryTest, setsCopiesAsideWithoutEverOverwritingOne)
{
    const std::string copy = root + "Scaddata-recupero-x.dat";
    writeBytes(copy, "uno");
    const std::string first = SetRecoveryCopyAside(copy);
    writeBytes(copy, "due");
    const std::string second = SetRecoveryCopyAside(copy);  // same second
    EXPECT_EQ(first, root + "Scaddata-recupero-x-20261211-134507.dat");
    EXPECT_NE(first, second);
    EXPECT_EQ(readBytes(first), "uno");
    EXPECT_EQ(readBytes(second), "due");
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(RecoveryTest, savesTheRegisterToTheRecoveryCopyWhenTheDataFileFails)
{
    addRow("05/03/2030", "prima");
    addRow("06/03/2030", "seconda");
    const std::string programDir = root + "program/";
    const std::string message = FallbackSaveMessage("Stream write error", table, programDir);
    const std::string copy = RecoveryCopyPath(programDir);
    EXPECT_EQ(message, "Stream write error.\nIl registro di questa sessione non è andato perso: è stato salvato in \""
                           + copy + "\". Al prossimo avvio il programma proporrà di ripristinarlo.");
    EXPECT_EQ(readBytes(copy), savedText());
}

TEST_F(RecoveryTest, saysWhenEvenTheRecoveryCopyCannotBeWritten)
{
    addRow("05/03/2030", "prima");
    const std::string programDir = root + "program/";
    const std::string copy = RecoveryCopyPath(programDir);
    fs::create_directories(copy);  // a folder in the way
    const std::string message =
        FallbackSaveMessage("Cannot create file \"/p/Scaddata.dat\". Is a directory", table, programDir);
    // The data file's own error as the box gives it, then the copy's reason alone.
    EXPECT_EQ(message, "Cannot create file \"/p/Scaddata.dat\". Is a directory.\nNon è stato possibile salvare "
                       "il registro neppure in \"" + copy + "\" (" + std::strerror(EISDIR) + "): le modifiche di "
                       "questa sessione sono andate perse.");

    writeBytes(root + "blocked", "");
    ScopedEnv blockedXdg("XDG_DATA_HOME", root + "blocked");
    ScopedEnv blockedHome("HOME", root + "blocked");
    // The box's closing "." rule: a message ending in "." gets no second one.
    EXPECT_EQ(FallbackSaveMessage("Errore.", table, programDir),
              "Errore.\nNon è stato trovato alcun posto scrivibile per salvare altrove il registro (non è possibile "
              "scrivere nella cartella \"" + root + "blocked/Scadenzario/\" (Not a directory)): le modifiche di "
              "questa sessione sono andate perse.");
}

} // namespace
