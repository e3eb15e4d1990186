// Loads and saves a generated register (1,000,000 entries unless told
// otherwise), posts single rows into it, and reports time and memory:
//   data_file_bench [--rows N] [--shuffled 1] [--file existing.dat] [--posts K]
// Prints key=value lines that peers.sh reads.
#include <sys/stat.h>
#include <unistd.h>


#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "data/data_file.h"
#include "data/scad_fields.h"
#include "platform/dataset/mem_table.h"
#include "cpu_time.h"
#include "register_generator.h"

namespace {

// Returns the number after `key` on the first line of /proc/self/status that starts with it, in
// that file's kB units, or -1 when no line matches. The `n + 1` skips one character past the key
// and strtol skips the blanks after it, so "VmRSS:\t  20480 kB" gives 20480.
long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0) return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return -1;
}

// Seconds on the monotonic clock, so a clock adjustment during a run cannot make a figure
// negative.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t rows = 1000000;
    std::string file;
    int posts = 200;
    bool shuffled = false;
    // Arguments are read as flag-value pairs. An unknown flag is skipped together with its value,
    // and the `i + 1 < argc` bound ignores a last flag that has no value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rows")) rows = std::strtoull(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--file")) file = argv[i + 1];
        else if (!std::strcmp(argv[i], "--posts")) posts = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--shuffled")) shuffled = std::atoi(argv[i + 1]) != 0;
    }
    // Set before any register is written or read.
    platform::setCurrentRegional(platform::RegionalSettings::italian());

    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather than a
    // string literal.
    char dirTemplate[] = "/tmp/data_file_bench.XXXXXX";
    const std::string dir = ::mkdtemp(dirTemplate);
    // A register is generated only when no --file was given. It goes into the temporary directory,
    // which lets the clean-up at the end tell it apart from a file the user named.
    if (file.empty()) {
        file = dir + "/Scaddata.dat";
        if (!bench::RegisterGenerator(shuffled).writeFile(file, rows)) {
            std::perror(file.c_str());
            return 1;
        }
    }
    // The size is taken before the load and feeds file_mb and register_per_file.
    struct stat st{};
    ::stat(file.c_str(), &st);

    platform::MemTable table(scad::scheduleFields());
    scad::setUpScheduleTable(table, scad::NewRows::WithInsertDefaults);
    table.open();

    // Resident memory is read on both sides of the load, so the difference is what the loaded
    // register holds. VmHWM is the process's peak so far, which includes generating the file.
    const long rssBefore = statusKb("VmRSS:");
    auto start = std::chrono::steady_clock::now();
    double cpu = cpuSeconds();
    if (const auto read = LoadDataFile(table, file); !read.ok()) {
        std::fprintf(stderr, "%s\n", read.error().message.c_str());
        return 1;
    }
    const double load = secondsSince(start);
    const double loadCpu = cpuSeconds() - cpu;
    const long rssAfter = statusKb("VmRSS:");
    const long peak = statusKb("VmHWM:");

    // The saved copy goes next to the generated one and is deleted before the directory is
    // removed.
    const std::string saved = dir + "/Saved.dat";
    start = std::chrono::steady_clock::now();
    cpu = cpuSeconds();
    if (const auto written = SaveDataFile(table, saved); !written.ok()) {
        std::fprintf(stderr, "%s\n", written.error().message.c_str());
        return 1;
    }
    const double save = secondsSince(start);
    const double saveCpu = cpuSeconds() - cpu;

    // One row posted into the full table, then edited to another date.
    std::mt19937 rng(7);
    start = std::chrono::steady_clock::now();
    cpu = cpuSeconds();
    // Each pass appends a row, sets only its due date and posts it. The discarded
    // currentPosition() call keeps its cost inside the timing.
    for (int i = 0; i < posts; ++i) {
        table.append();
        // The offset rng() % 7300 runs from 0 to 7299, about twenty years from 2015-01-01; an
        // offset of 366 gives 2016-01-02.
        table.field(scad::kDScadenza).setAsDate(platform::makeDate(2015, 1, 1) + static_cast<int>(rng() % 7300));
        table.post();
        (void)table.currentPosition();
    }
    // Average per post. With --posts 0 the division is skipped and 0 is reported.
    const double post = posts > 0 ? secondsSince(start) / posts : 0;
    const double postCpu = posts > 0 ? (cpuSeconds() - cpu) / posts : 0;
    start = std::chrono::steady_clock::now();
    cpu = cpuSeconds();
    for (int i = 0; i < posts; ++i) {
        // Any row can be picked, including those just posted, with an index from 0 to
        // recordCount() - 1; it is then edited in place.
        table.moveTo(rng() % table.recordCount());
        table.edit();
        table.field(scad::kDScadenza).setAsDate(platform::makeDate(2015, 1, 1) + static_cast<int>(rng() % 7300));
        table.post();
        (void)table.currentPosition();
    }
    const double edit = posts > 0 ? secondsSince(start) / posts : 0;
    const double editCpu = posts > 0 ? (cpuSeconds() - cpu) / posts : 0;
    start = std::chrono::steady_clock::now();
    cpu = cpuSeconds();
    // The key of row 0 is looked up once, and found.size() is printed as the number of matches.
    const auto found = table.locateKey(table.textValue(table.rowAt(0), scad::kNumScad));
    const double locateFirst = secondsSince(start);
    const double locateFirstCpu = cpuSeconds() - cpu;

    // Bytes over 1e6, so decimal megabytes.
    const double fileMb = static_cast<double>(st.st_size) / 1e6;
    std::printf("file=%s\nrows=%zu\nfile_mb=%.1f\n", file.c_str(), table.recordCount(), fileMb);
    std::printf("load_s=%.3f\nload_cpu_s=%.3f\nsave_s=%.3f\nsave_cpu_s=%.3f\n", load, loadCpu, save, saveCpu);
    std::printf("register_mb=%.1f\npeak_rss_mb=%.1f\n", (rssAfter - rssBefore) / 1024.0, peak / 1024.0);
    // The register's growth in MiB divided by the file's decimal MB, times 1.048576 (bytes in a
    // MiB over 1e6) so both are in the same unit. For example, 512 MiB for a 200 MB file gives
    // 2.68.
    std::printf("register_per_file=%.2f\n", (rssAfter - rssBefore) / 1024.0 / fileMb * 1.048576);
    std::printf("post_ms=%.3f\npost_cpu_ms=%.3f\nedit_move_ms=%.3f\nedit_move_cpu_ms=%.3f\n", post * 1e3,
                postCpu * 1e3, edit * 1e3, editCpu * 1e3);
    std::printf("locate_first_ms=%.2f\nlocate_first_cpu_ms=%.2f\nlocate_found=%zu\n", locateFirst * 1e3,
                locateFirstCpu * 1e3, found.size());

    ::unlink(saved.c_str());
    // Only a generated register is deleted; a file given with --file is left in place.
    if (file == dir + "/Scaddata.dat") ::unlink(file.c_str());
    ::rmdir(dir.c_str());
    return 0;
}
