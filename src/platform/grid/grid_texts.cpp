/*
 * Holds the installed text source; gridText asks it on every call and returns the default wording
 * when none is set.
 */
#include "platform/grid/grid_texts.h"

#include <utility>

namespace platform::grid {

namespace {
TextSource& source()
{
    static TextSource s;
    return s;
}
} // namespace

void setTextSource(TextSource s) { source() = std::move(s); }

std::string gridText(std::string_view defaultText)
{
    const TextSource& s = source();
    return s ? s(defaultText) : std::string(defaultText);
}

} // namespace platform::grid
