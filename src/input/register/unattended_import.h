#pragma once
// The import without a window (`--importa ... --senza-finestra`): reads
// the files, enters into the register of the program folder what is not
// there yet, and says per invoice what became of it. On the data file it
// holds the register's lock as a run does and writes the file as the end
// of a run does (backup, then the whole file replaced); on a shared
// register every invoice's entries are committed in one transaction.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace scad::invoice {

struct UnattendedImport {
    std::vector<std::string> paths;
    std::optional<std::string> companyId;  // --partita-iva, already in NormalCompanyId form
};

// Exit statuses: every file read (0), some refused or the register not
// written (1), the company not known (2).
int ImportWithoutWindow(const UnattendedImport& request, const std::string& programDir, std::FILE* out,
                        std::FILE* err);

} // namespace scad::invoice
