/*
 * Test helpers for building inputs on disk: TempFolder gives a test a private folder under the
 * system temp directory and removes it with all its contents when destroyed. writeZip packs
 * in-memory (name, content) pairs into a ZIP with libzip. Tests combine them: write members, zip
 * them, read the archive's bytes back and nest them in another.
 */
#pragma once
// Scratch folders and ZIP archives made by the tests themselves.
#include <stdlib.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "file_bytes.h"

class TempFolder {
public:
    TempFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "invoice_test_XXXXXX").string();
        // mkdtemp fills in the X's in place; on failure root_ stays empty and the destructor
        // removes nothing.
        if (::mkdtemp(tmpl.data())) root_ = tmpl;
    }
    ~TempFolder()
    {
        // The error_code overload keeps remove_all from throwing out of a destructor.
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    std::string path(const std::string& name) const { return root_ + "/" + name; }

private:
    std::string root_;
};

// An archive of the members (name, content), deflated as usual.
inline bool writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) return false;
    for (const auto& [name, bytes] : members) {
        // With freep 0, libzip neither copies nor frees the buffer and reads it when the archive
        // is closed. `members` must therefore outlive zip_close, which it does here.
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        // ZIP_FL_OVERWRITE lets a repeated name replace the earlier member. On failure,
        // zip_discard drops the archive without writing it.
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    // Nothing is written until zip_close, so its result is the success of the whole archive.
    return zip_close(z) == 0;
}
