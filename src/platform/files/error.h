#pragma once
// An error the user sees: the exception carries the exact message text, in
// UTF-8 (text taken from the register is converted from Windows-1252), and
// the place that catches it shows it (the error box, a message box).
#include <stdexcept>
#include <string>

namespace platform {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace platform
