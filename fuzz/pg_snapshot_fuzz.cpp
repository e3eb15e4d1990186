// libFuzzer target: any bytes as the body of a shared register's snapshot,
// sealed with its first line and checksum so that the reader goes past
// them (and once as they are). Reading ends in the rows or in a refusal
// that leaves the table empty, never in a crash; what is read is whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/server/pg_snapshot.h"
#include "data/scad_fields.h"

namespace {

void readOnce(std::string_view bytes)
{
    platform::MemTable t(scad::scheduleFields());
    scad::setUpScheduleTable(t, scad::NewRows::WithInsertDefaults);
    t.open();
    std::vector<std::int64_t> ids, versions;
    std::vector<pg::OriginalText> originals;
    const auto mark = pg::ReadSnapshotBytes(bytes, t, ids, versions, originals);
    if (!mark && t.recordCount() != 0) std::abort();  // a refusal leaves nothing behind
    for (const pg::OriginalText& o : originals)
        if (!t.rowExists(o.row)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    readOnce(body);
    readOnce(pg::SealSnapshotBytes(body));
    return 0;
}
