#pragma once
// Whether this system gives huge pages to the memory that asks for them,
// and only to it: where it gives them always, or never, a test of asking
// for them has nothing to tell apart.
#include <fstream>
#include <string>

inline bool hugePagesOnRequest()
{
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(mode, text);
    return text.find("[madvise]") != std::string::npos;
}
