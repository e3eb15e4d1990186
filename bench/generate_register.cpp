// Writes a register of N made-up entries to a path, for benchmarks and for
// timing other tools on the same file:
//   generate_register <path> [rows] [--shuffled]
// Rows are in due-date order as the program writes them, unless shuffled.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "register_generator.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <path> [rows, default 1000000] [--shuffled]\n", argv[0]);
        return 2;
    }
    std::size_t rows = 1000000;
    bool shuffled = false;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--shuffled") shuffled = true;
        else rows = std::strtoull(argv[i], nullptr, 10);
    }
    if (!bench::RegisterGenerator(shuffled).writeFile(argv[1], rows)) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
