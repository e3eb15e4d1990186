/*
 * Remembers the company's VAT number or fiscal code for the register. When shared register
 * settings are present it is kept as a setting on the server; otherwise it is kept in a small file
 * in the program's folder. Both read and write check those settings first, and an error in them is
 * returned before anything else is tried. NormalCompanyId turns the text read into one uppercase
 * form.
 */
#include "input/register/own_company.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "data/server/pg_connection.h"
#include "data/server/pg_shared_register.h"
#include "platform/files/error.h"
#include "platform/files/replacing_file.h"

namespace scad::invoice {

const std::string OwnCompanyFileName = "Scaddata.azienda";

namespace {

constexpr const char* kSettingName = "partita_iva_azienda";
// An id is a few dozen characters; anything longer is not this file.
constexpr std::size_t kMaxFileBytes = 256;

std::string readFile(const std::string& path, std::string& error)
{
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps open from waiting on a FIFO, which
    // the file-type check then refuses.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is not an error: it returns empty text, which means no company is
        // remembered.
        if (errno != ENOENT) error = "Impossibile leggere \"" + path + "\": " + std::strerror(errno);
        return {};
    }
    struct stat st{};
    std::string text;
    // Only a regular file owned by the effective user, and no larger than kMaxFileBytes, is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
        || static_cast<std::size_t>(st.st_size) > kMaxFileBytes) {
        error = "Il file \"" + path + "\" non è un file dell'utente di poche righe: non viene letto";
    } else {
        char buf[kMaxFileBytes + 1];
        // The buffer holds one byte beyond the limit, and a single read is enough for a file whose
        // size was checked.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0)
            error = "Impossibile leggere \"" + path + "\": " + std::strerror(errno);
        else
            text.assign(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

} // namespace

std::optional<std::string> NormalCompanyId(std::string_view text)
{
    std::string id;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isspace(u)) continue;
        // Any character outside ASCII letters and digits, apart from whitespace, makes the whole
        // text invalid.
        if (!std::isalnum(u) || u >= 0x80) return std::nullopt;
        id.push_back(static_cast<char>(std::toupper(u)));
    }
    // Eleven digits alone are taken as an Italian VAT number, so " 01234567890 " becomes
    // "IT01234567890".
    if (id.size() == 11 && id.find_first_not_of("0123456789") == std::string::npos) id = "IT" + id;
    // A country and its code (at most 28 characters), or a fiscal code.
    if (id.size() < 4 || id.size() > 30) return std::nullopt;
    return id;
}

RememberedCompany ReadOwnCompany(const std::string& programDir)
{
    RememberedCompany out;
    std::string refused;
    const std::optional<std::string> conninfo = ReadSharedRegisterSettings(programDir, refused);
    // A problem with the shared settings is reported rather than falling back to the local file.
    if (!refused.empty()) {
        out.error = refused;
        return out;
    }
    if (conninfo) {
        pg::Connection conn;
        std::optional<std::string> value;
        if (!conn.open(*conninfo) || !conn.readSetting(kSettingName, value)) {
            out.error = "Impossibile leggere dal server l'azienda del registro: " + conn.lastError();
            return out;
        }
        // A setting absent on the server leaves id empty with no error.
        if (value) out.id = NormalCompanyId(*value);
        return out;
    }
    const std::string text = readFile(programDir + OwnCompanyFileName, out.error);
    // Only the first line of the file is used.
    if (out.error.empty() && !text.empty()) out.id = NormalCompanyId(text.substr(0, text.find('\n')));
    return out;
}

std::string WriteOwnCompany(const std::string& programDir, const std::string& id)
{
    std::string refused;
    const std::optional<std::string> conninfo = ReadSharedRegisterSettings(programDir, refused);
    // Like ReadOwnCompany, this writes to the server when shared settings exist and to the file
    // otherwise; an empty string means success.
    if (!refused.empty()) return refused;
    if (conninfo) {
        pg::Connection conn;
        if (!conn.open(*conninfo) || !conn.writeSetting(kSettingName, id))
            return "Impossibile salvare sul server l'azienda del registro: " + conn.lastError();
        return {};
    }
    try {
        platform::ReplacingFile file(programDir + OwnCompanyFileName);
        file.write(id + "\n");
        // Errors raised while writing or committing the file are caught below and returned as the
        // message.
        file.commit();
    } catch (const platform::Error& e) {
        return e.what();
    }
    return {};
}

} // namespace scad::invoice
