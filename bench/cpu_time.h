#pragma once
// Processor time of this process: the machine the figures come from is
// shared, and wall-clock time would count the others' work.
#include <time.h>

inline double cpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
