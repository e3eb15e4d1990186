#pragma once
// The busy cursor over every window of the program while work of more than a
// moment runs in the user-interface thread, where no event is handled and the
// window would otherwise look hung.
namespace platform::qt {

class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace platform::qt
