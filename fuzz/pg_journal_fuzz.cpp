// libFuzzer target: any bytes as the shared register's journal. Reading
// must end in the changes proven whole and a count of what is not, never
// in a crash; and the proven changes, written again, must read back the
// same and all proven.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/server/pg_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t unproven = 0;
    const auto changes = pg::ProvenChanges(std::string_view(reinterpret_cast<const char*>(data), size), unproven);
    std::size_t again = 0;
    const auto back = pg::ProvenChanges(pg::JournalBytes(changes), again);
    if (again != 0 || back.size() != changes.size()) std::abort();
    for (std::size_t i = 0; i < back.size(); ++i) {
        const pg::Change &a = changes[i], &b = back[i];
        if (a.op != b.op || a.kind != b.kind || a.id != b.id || a.createdBy != b.createdBy
            || a.baseVersion != b.baseVersion || !(a.values == b.values))
            std::abort();
    }
    return 0;
}
