/*
 * Keeps and hands back a text note per program folder in the user's recovery folder, named through
 * ProgramDirTag. KeepEndOfRunNote reads any note still there, adds the new message after a blank
 * line, and writes the whole text through ReplacingFile. It returns the reason on failure and an
 * empty string on success. TakeEndOfRunNote reads the note and deletes it, so each note is shown
 * at most once.
 */
#include "data/end_of_run_note.h"

#include <unistd.h>

#include <cstdint>

#include "data/recovery_copy.h"
#include "platform/files/error.h"
#include "platform/files/file_reader.h"
#include "platform/files/replacing_file.h"

namespace {

// Far more than any number of ends can have said.
constexpr std::uint64_t kMaxNoteBytes = 256 * 1024;

std::string notePath(const std::string& folder, const std::string& programDir)
{
    return folder + "Scaddata-avviso-" + ProgramDirTag(programDir) + ".txt";
}

} // namespace

std::string KeepEndOfRunNote(const std::string& programDir, const std::string& message)
{
    std::string why;
    const std::string folder = RecoveryFolder(&why);
    // With no recovery folder nothing is written, and the reason RecoveryFolder gave is returned.
    if (folder.empty()) return why;
    const std::string path = notePath(folder, programDir);
    // An earlier end's message not yet shown stays before this one.
    platform::FileResult<std::string> earlier = platform::readWholeFile(path, kMaxNoteBytes);
    // An earlier note that is empty or could not be read is not carried over, so the file then
    // holds this message alone.
    std::string text = earlier.ok() && !earlier.value().empty() ? earlier.value() + "\n\n" : std::string();
    text += message;
    try {
        platform::ReplacingFile file(path);
        file.write(text);
        file.commit();
    } catch (const platform::ReplacingFile::Failure& failure) {
        return failure.reason;
    }
    return {};
}

std::string TakeEndOfRunNote(const std::string& programDir)
{
    const std::string folder = RecoveryFolder();
    if (folder.empty()) return {};
    const std::string path = notePath(folder, programDir);
    platform::FileResult<std::string> note = platform::readWholeFile(path, kMaxNoteBytes);
    // Whatever it held, it is not shown twice.
    ::unlink(path.c_str());
    // A note that could not be read has still been removed, and is given as empty, as if there
    // were none.
    return note.ok() ? note.value() : std::string();
}
