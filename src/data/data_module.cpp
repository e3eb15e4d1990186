#include "data/data_module.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "data/data_file.h"
#include "data/fallback_save.h"
#include "data/server/pg_shared_register.h"
#include "data/program_files.h"
#include "data/recovery_copy.h"
#include "data/register_backup.h"
#include "data/scad_fields.h"
#include "platform/files/error.h"
#include "platform/files/file_error.h"
#include "platform/files/file_identity.h"
#include "platform/regional/regional_settings.h"

TDM1* DM1 = nullptr;

namespace {

const std::string kKeptForRecovery = "Il file non verrà sovrascritto: alla chiusura il registro di questa sessione "
                                     "verrà salvato nella copia di recupero.";

// Copies the file open as `in`, the very one that was read, byte for byte
// to a new file beside `path`, named after it and the moment, never over an
// existing file. Never opens `path` again: someone who may write the folder
// could have put a link or a FIFO at that name since. Returns the copy's
// path, or throws platform::Error with the system's reason.
std::string keepCopy(const platform::ReadableFile& in, const std::string& path)
{
    const platform::LocalDateTime now = platform::localNow();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, ".bak-%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    std::string copy;
    int out = -1;
    for (int n = 1; out < 0; ++n) {
        copy = path + stamp + (n == 1 ? std::string() : "-" + std::to_string(n));
        // O_EXCL: never through a link someone left at the copy's name.
        out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                     (in.permissions() & 0777) | 0600);
        if (out < 0 && errno != EEXIST) throw platform::Error(std::strerror(errno));
    }
    char buf[1 << 16];
    int err = 0;
    for (std::uint64_t at = 0;;) {
        const ssize_t r = in.readAt(buf, sizeof buf, at);
        if (r < 0) { err = errno; break; }
        if (r == 0) break;
        at += static_cast<std::uint64_t>(r);
        for (ssize_t done = 0; done < r;) {
            const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(r - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) { err = w < 0 ? errno : EIO; break; }
            done += w;
        }
        if (err) break;
    }
    if (!err && ::fsync(out) != 0) err = errno;
    if (::close(out) != 0 && !err) err = errno;
    if (err) {
        ::unlink(copy.c_str());
        throw platform::Error(std::strerror(err));
    }
    return copy;
}

} // namespace

TDM1::TDM1(std::function<void(const std::string& message)> onError)
    : ScadData(scad::scheduleFields()), DSScad(&ScadData), onError(std::move(onError))
{
    scad::setUpScheduleTable(ScadData);
    ScadData.afterInsert = [this] { ScadDataAfterInsert(); };
    DM1 = this;
    DataModuleCreate();
}

TDM1::~TDM1()
{
    DataModuleDestroy();
    ScadData.afterInsert = nullptr;
    if (DM1 == this) DM1 = nullptr;
}

void TDM1::reportError(const std::string& message)
{
    if (onError)
        onError(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

void TDM1::DataModuleCreate()
{
    written_ = false;
    ProgramDir = RegisterFolder(ExecutableFolder());
    if (ScadData.isOpen()) ScadData.close();
    ScadData.open();
    if (openSharedRegister()) return;
    const std::string path = ProgramDir + DataFileName;
    dataFilePath_ = path;
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
        // No file: the register starts empty, and the end of the run
        // creates the file unless someone else has put one there meanwhile.
        dataFile_ = platform::ExpectedFile{true, std::nullopt};
        return;
    }
    if (const std::optional<std::string> why = platform::foreignLink(path)) {
        // Another user's link could lead to any file of ours: neither read
        // nor followed at the end.
        keepDataFile_ = *why;
        reportError("Il file dei dati \"" + path + "\" " + *why + ": il programma non lo legge e non lo sovrascrive.\n"
                    + kKeptForRecovery);
        return;
    }
    readDataFile(path);
}

void TDM1::readDataFile(const std::string& path)
{
    const std::string& kept = kKeptForRecovery;
    platform::FileResult<platform::ReadableFile> opened = OpenDataFile(path);
    // The file that is read is the one the end of the run may replace.
    dataFile_ = opened.ok() ? platform::ExpectedFile{true, opened.value().identity()}
                            : platform::ExpectedFile::at(path);
    const platform::FileResult<void> read =
        opened.ok() ? LoadDataFile(ScadData, opened.value(), path) : platform::FileResult<void>(opened.error());
    if (read.ok()) return;
    const platform::FileError* const error = &read.error();
    std::string message = error->message;
    switch (error->fault) {
    case platform::FileFault::Stopped: {
        // The end of the run would replace the lines that were not read:
        // keep the file as it is first.
        const std::string where = error->line > 0 ? " alla riga " + std::to_string(error->line) : std::string();
        // The reading error as the error box shows it alone, then where its copy is.
        if (message.empty() || static_cast<unsigned char>(message.back()) > '.') message += '.';
        message += '\n';
        try {
            const std::string copy = keepCopy(opened.value(), path);
            message += "La lettura del file si è fermata" + where
                + ": il file originale è stato conservato intatto in \"" + copy + "\".";
        } catch (const platform::Error& copyError) {
            keepDataFile_ = "all'avvio è stato letto solo in parte e non è stato possibile conservarne una copia";
            message += "La lettura del file si è fermata" + where
                + " e non è stato possibile conservarne una copia (" + copyError.what() + "). " + kept;
        }
        reportError(message);
        return;
    }
    case platform::FileFault::NotRegular:
        keepDataFile_ = "non è un file ordinario";
        reportError(message + ".\n" + kept);
        return;
    case platform::FileFault::TooLarge:
        keepDataFile_ = "è troppo grande perché il programma lo legga";
        reportError(message + ".\n" + kept);
        return;
    case platform::FileFault::Open:
    case platform::FileFault::Cancelled:
        keepDataFile_ = "all'avvio non è stato possibile leggerlo";
        if (message.empty() || static_cast<unsigned char>(message.back()) > '.') message += '.';
        reportError(message + "\n" + kept);
        return;
    }
}

bool TDM1::openSharedRegister()
{
    std::string refused;
    const std::optional<std::string> conninfo = ReadSharedRegisterSettings(ProgramDir, refused);
    if (!refused.empty()) {
        // Not the server it names, nor the data file beside it: the run ends.
        sharedUnavailable_ = true;
        leaveFiles_ = true;
        reportError(refused);
        return true;
    }
    if (!conninfo) return false;
    shared_ = std::make_unique<pg::SharedRegister>(ScadData, *conninfo, ProgramDir);
    if (!shared_->open()) {
        sharedUnavailable_ = true;
        leaveFiles_ = true;
        reportError(shared_->error());
        shared_.reset();
    }
    return true;
}

void TDM1::DataModuleDestroy()
{
    WriteRegister();
    if (ScadData.isOpen()) ScadData.close();
}

void TDM1::WriteRegister()
{
    if (written_) return;
    // Set first: a box of this very write must not start a second one.
    written_ = true;
    if (shared_) {
        // The server holds the register: the data file is not written, a
        // dated copy is kept as the file's backups are.
        if (!leaveFiles_) {
            const std::string failure = shared_->keepBackup();
            if (!failure.empty()) reportError(failure);
        }
        shared_.reset();
        return;
    }
    const std::string path = ProgramDir + DataFileName;
    if (!leaveFiles_) {
        if (keepDataFile_.empty())
            saveToDataFile(path);
        else
            saveToRecoveryCopy(path);
    }
}

void TDM1::saveToDataFile(const std::string& path)
{
    std::string backup, backupFailure;
    DataFileReplacement replacement;
    // What was seen holds for the name it was seen at.
    if (path == dataFilePath_) replacement.expected = dataFile_;
    // A run that changed nothing leaves the file, and the backups, alone.
    replacement.skipUnchanged = true;
    replacement.beforeReplacing = [&](int replacedFile) {
        if (replacedFile < 0) return;
        try {
            backup = KeepRegisterBackupOf(replacedFile, ProgramDir);
        } catch (const platform::Error& e) {
            backupFailure = RegisterBackupFailureMessage(e.what());
        }
    };
    if (const platform::FileResult<void> saved = SaveDataFile(ScadData, path, replacement); !saved.ok()) {
        // The data file is the one the backup holds.
        if (!backup.empty()) ::unlink(backup.c_str());
        reportError(FallbackSaveMessage(saved.error().message, ScadData, ProgramDir));
        return;
    }
    if (!replacement.unchanged) {
        dataFile_ = platform::ExpectedFile{true, replacement.written};
        dataFilePath_ = path;
    }
    RemoveRecoveryCopy(ProgramDir);
    if (!backupFailure.empty()) reportError(backupFailure);
}

void TDM1::saveToRecoveryCopy(const std::string& path)
{
    if (!ScadData.isOpen()) return;
    reportError(FallbackSaveMessage("Il file dei dati \"" + path + "\" non è stato sovrascritto: " + keepDataFile_,
                                    ScadData, ProgramDir));
}

void TDM1::ScadDataAfterInsert() { scad::applyInsertDefaults(ScadData); }
