// The hidden "?" and "i": their documents, or the documentation window.
#include <filesystem>
#include <string>
#include <system_error>

#include "data/program_files.h"
#include "output/qt/ffinfo.h"
#include "platform/qt/document_launch.h"
#include "ui/main/ffmain.h"

namespace {

// A document of the program folder opens with the desktop's program for it;
// without it (a folder of that name is no document) the notice says where
// the documentation lies.
void apriDocumentazione(const std::string& documento)
{
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::path(ProgramDir + documento), ec)) {
        ApriDocumento(documento, "", ProgramDir, 5);
        return;
    }
    if (FFINFO)
        FFINFO->exec();
}

} // namespace

void TFFMAIN::BBHelpClick() { apriDocumentazione("velhelp.pdf"); }
void TFFMAIN::BBInformaClick() { apriDocumentazione("velinfo.pdf"); }
