// libFuzzer target: any bytes as the data file. Reading must end in the
// register or in one of the reader's messages, never in a crash; and what
// was read must write and read back to the same bytes. All of it happens
// in memory, as the file reader and writer do past opening the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/data_file.h"
#include "data/scad_fields.h"
#include "platform/regional/regional_settings.h"

namespace {

struct Table {
    platform::MemTable t{scad::scheduleFields()};
    Table()
    {
        scad::setUpScheduleTable(t, scad::NewRows::WithInsertDefaults);
        t.open();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::setCurrentRegional(platform::RegionalSettings::italian());
    platform::pinLocalNow(platform::LocalDateTime{2026, 12, 11, 13, 45, 7});

    Table first;
    // An error is a message for the user; the rows before it stay and are written.
    static_cast<void>(LoadDataFileBytes(first.t, std::string_view(reinterpret_cast<const char*>(data), size)));
    const std::string once = DataFileBytes(first.t);

    Table second;
    if (!LoadDataFileBytes(second.t, once).ok()) std::abort();  // what the program wrote must read without error
    if (second.t.recordCount() != first.t.recordCount()) std::abort();
    if (DataFileBytes(second.t) != once) std::abort();
    return 0;
}
