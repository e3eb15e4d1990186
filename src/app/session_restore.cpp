#include "app/session_restore.h"

#include "app/question_box.h"

#include <sys/stat.h>

#include <ctime>

#include "data/data_file.h"
#include "data/data_module.h"
#include "data/program_files.h"
#include "data/recovery_copy.h"
#include "data/scad_fields.h"
#include "platform/files/error.h"
#include "platform/files/file_error.h"
#include "platform/qt/app/application.h"
#include "platform/qt/app/error_box.h"
#include "platform/regional/regional_settings.h"

namespace {

std::string modifiedAt(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return {};
    std::tm local{};
    ::localtime_r(&st.st_mtime, &local);
    char time[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    return platform::formatDate(platform::makeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)) + " alle "
        + time;
}

enum class Answer { Restore, SetAside };

Answer askAboutRestore(const std::string& copy)
{
    const std::string folder = copy.substr(0, copy.rfind('/') + 1);
    const QString text = QString::fromUtf8(
        "All'ultima chiusura il registro delle scadenze non è stato salvato nel file dei dati: "
        "è stata trovata una copia di recupero con modifiche non salvate (del " + modifiedAt(copy) + ").\n\n"
        "Ripristinare le modifiche non salvate?\n\n"
        "Rispondendo No, la copia di recupero viene conservata con la data nel nome nella cartella \""
        + folder + "\".");
    return AskYesNo(text) ? Answer::Restore : Answer::SetAside;
}

void setAside(const std::string& copy)
{
    try {
        SetRecoveryCopyAside(copy);
    } catch (const platform::Error& e) {
        platform::qt::showErrorBox("Non è stato possibile conservare la copia di recupero \"" + copy + "\": "
                                   + e.what());
    }
}

} // namespace

void OfferRecoveryCopy(TDM1& dm, const std::function<bool()>& endRequested)
{
    const std::optional<std::string> copy = PendingRecoveryCopy(ProgramDir, ProgramDir + DataFileName);
    if (!copy) return;
    const Answer answer = askAboutRestore(*copy);
    if (endRequested && endRequested()) {
        // The box was closed by the end of the run, not by the user: the
        // question stays open for the next start, and this run, which
        // changed nothing, writes nothing.
        dm.LeaveFilesAsTheyAre();
        return;
    }
    if (answer == Answer::SetAside) {
        setAside(*copy);
        return;
    }
    // Read it on the side first: a copy that does not read through (other
    // regional settings since it was written) must not half-replace the
    // register that was read from the data file.
    {
        platform::MemTable trial(scad::scheduleFields());
        trial.open();
        if (const platform::FileResult<void> read = LoadDataFile(trial, *copy); !read.ok()) {
            platform::qt::showErrorBox(read.error().message + ".\nLa copia di recupero non è stata ripristinata.");
            setAside(*copy);
            return;
        }
    }
    // It read through a moment ago; failing now (changed meanwhile), it ends
    // the run before the half-read register can be written anywhere.
    if (const platform::FileResult<void> read = LoadDataFile(dm.ScadData, *copy); !read.ok())
        throw platform::Error(read.error().message);
}
