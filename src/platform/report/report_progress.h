#pragma once
// The progress figure of a run as a status bar shows it: it moves in steps
// of at least 5 percent and is blank at 0 and at 100.
#include <optional>
#include <string>

namespace platform::report {

class ProgressDisplay {
public:
    // The new text when the shown figure changes, none when it stays.
    std::optional<std::string> update(int percent)
    {
        const bool blank = percent <= 0 || percent >= 100;
        if (blank) {
            if (shown_ < 0)
                return std::nullopt;
            shown_ = -1;
            return std::string();
        }
        const int last = shown_ < 0 ? 0 : shown_;
        if (percent - last < 5 && last - percent < 5)
            return std::nullopt;
        shown_ = percent;
        return std::to_string(percent) + "%";
    }

private:
    int shown_ = -1;  // -1: blank
};

} // namespace platform::report
