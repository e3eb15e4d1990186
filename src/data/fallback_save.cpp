/*
 * Builds the error box's text for a data file that could not be written, and writes the table to
 * the recovery copy with SaveDataFile along the way. The data-file error comes first, ended as the
 * box ends it. A new line follows, then one of three Italian outcomes: no writable place was
 * found, the copy failed as well, or where the copy now is.
 */
#include "data/fallback_save.h"

#include "data/data_file.h"
#include "data/recovery_copy.h"
#include "platform/files/file_error.h"

std::string FallbackSaveMessage(const std::string& dataFileError, platform::MemTable& table,
                                const std::string& programDir)
{
    std::string text = dataFileError;
    // A full stop is added unless the last byte is at or below '.'. For example, "Disk full"
    // becomes "Disk full.", while text ending in '.', '!' or ')' is left as it is. An empty error
    // becomes ".".
    if (text.empty() || static_cast<unsigned char>(text.back()) > '.') text += '.';
    text += '\n';
    std::string why;
    if (RecoveryFolder(&why).empty()) {
        return text + "Non è stato trovato alcun posto scrivibile per salvare altrove il registro (" + why
            + "): le modifiche di questa sessione sono andate perse.";
    }
    const std::string copy = RecoveryCopyPath(programDir);
    if (const platform::FileResult<void> saved = SaveDataFile(table, copy); !saved.ok()) {
        // The sentence names the copy: the reason alone, without the writer's English frame.
        std::string reason = saved.error().message;
        const std::string frame = "Cannot create file \"" + copy + "\". ";
        // Only that exact leading frame is removed: "Cannot create file \"X\". Permission denied"
        // becomes "Permission denied". Any other message is kept whole.
        if (reason.rfind(frame, 0) == 0) reason.erase(0, frame.size());
        return text + "Non è stato possibile salvare il registro neppure in \"" + copy + "\" (" + reason
            + "): le modifiche di questa sessione sono andate perse.";
    }
    return text + "Il registro di questa sessione non è andato perso: è stato salvato in \"" + copy
        + "\". Al prossimo avvio il programma proporrà di ripristinarlo.";
}
