// libFuzzer target: any bytes as a filter file. Reading gives a filter or
// an error, never a crash; a filter read writes back to bytes that read to
// the same filter and write to the same bytes again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/grid/filter_file.h"

namespace {

using namespace platform::grid;

const FilterColumns& columns()
{
    using platform::FieldType;
    static const FilterColumns cols = {
        {"Scadenza", "d_scadenza", FieldType::Date, CellKind::Date},
        {"Descrizione", "descrizione", FieldType::Text, CellKind::Text},
        {"Data doc.", "data_documento", FieldType::Date, CellKind::Date},
        {"N. doc.", "n_documento", FieldType::Text, CellKind::Text},
        {"Totale", "t_documento", FieldType::Amount, CellKind::Calculator},
        {"Attivo", "importo_attivo", FieldType::Amount, CellKind::Calculator},
        {"Passivo", "importo_passivo", FieldType::Amount, CellKind::Calculator},
        {"Saldo", "saldo", FieldType::Amount, CellKind::Calculator},
        {"Saldata", "t_inserimento", FieldType::Text, CellKind::Text},
    };
    return cols;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto first = readFilter(bytes, columns());
    if (!first.ok()) {
        if (first.error().message.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    const std::string once = writeFilter(first.value(), columns());
    const auto second = readFilter(once, columns());
    if (!second.ok()) std::abort();
    if (writeFilter(second.value(), columns()) != once) std::abort();
    return 0;
}
