#pragma once
// Two halves of one job at once, one on a thread of its own: whichever half
// throws, both have ended before the exception reaches the caller, so a
// failure in one (out of memory) never ends the program from the other.
#include <exception>
#include <system_error>
#include <thread>

namespace platform::grid {

// Runs `first` on another thread and `second` on this one; rethrows what
// either threw (the second's when both did). Without a thread to be had,
// runs them one after the other here.
template <typename First, typename Second>
void runBothHalves(First&& first, Second&& second)
{
    std::exception_ptr firstFailed;
    {
        std::jthread worker;
        try {
            worker = std::jthread([&] {
                try {
                    first();
                } catch (...) {
                    firstFailed = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            first();
        }
        second();  // should it throw, leaving this block joins the worker
    }
    if (firstFailed) std::rethrow_exception(firstFailed);
}

} // namespace platform::grid
