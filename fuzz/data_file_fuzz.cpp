// libFuzzer target: any bytes as the data file. Reading must end in the
// register or in one of the reader's messages, never in a crash; and what
// was read must write and read back to the same bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/data_file.h"
#include "data/scad_fields.h"
#include "platform/regional/regional_settings.h"

namespace {

std::string folder()
{
    static const std::string dir = [] {
        // A memory file system where there is one: the writer flushes every file.
        std::string tmpl = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/data_file_fuzz.XXXXXX";
        return std::string(::mkdtemp(tmpl.data())) + "/";
    }();
    return dir;
}

void writeAll(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) std::abort();
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string readAll(const std::string& path)
{
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[1 << 16];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

struct Table {
    platform::MemTable t{scad::scheduleFields()};
    Table()
    {
        t.setSortedField("d_scadenza");
        t.setKeyField("NumScad");
        t.afterInsert = [this] { scad::applyInsertDefaults(t); };
        t.open();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::setCurrentRegional(platform::RegionalSettings::italian());
    platform::pinLocalNow(platform::LocalDateTime{2026, 12, 11, 13, 45, 7});
    const std::string in = folder() + "in.dat", once = folder() + "once.dat", twice = folder() + "twice.dat";
    writeAll(in, data, size);

    Table first;
    // An error is a message for the user; the rows before it stay and are written.
    static_cast<void>(LoadDataFile(first.t, in));
    if (SaveDataFile(first.t, once)) std::abort();

    Table second;
    if (LoadDataFile(second.t, once)) std::abort();  // what the program wrote must read without error
    if (second.t.recordCount() != first.t.recordCount()) std::abort();
    if (SaveDataFile(second.t, twice)) std::abort();
    if (readAll(once) != readAll(twice)) std::abort();
    return 0;
}
