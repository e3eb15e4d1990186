#pragma once
// The benchmarks' register: a generated one of `rows` rows, shuffled as a
// user's file may be, read into the schedule table as the program reads its
// data file (in memory: no file to write and remove).
#include <cstdio>
#include <string>

#include "data/data_file.h"
#include "platform/dataset/mem_table.h"
#include "register_generator.h"

namespace bench {

// Reads the register into `table` (a schedule table, open); false, with the
// reason printed, when it does not read.
inline bool loadGeneratedRegister(platform::MemTable& table, std::size_t rows)
{
    RegisterGenerator generator(true);
    std::string bytes = RegisterGenerator::header();
    for (std::size_t i = 0; i < rows; ++i) generator.appendLine(bytes, i, rows);
    if (const auto read = LoadDataFileBytes(table, bytes); !read.ok()) {
        std::fprintf(stderr, "%s\n", read.error().message.c_str());
        return false;
    }
    return true;
}

} // namespace bench
