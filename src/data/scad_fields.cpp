#include "data/scad_fields.h"

namespace scad {

std::vector<platform::FieldDef> scheduleFields()
{
    using platform::FieldType;
    return {
        {"d_scadenza", FieldType::Date, 0},
        {"descrizione", FieldType::Text, 75},
        {"data_documento", FieldType::Date, 0},
        {"n_documento", FieldType::Text, 20},
        {"t_documento", FieldType::Amount, 0},
        {"importo_attivo", FieldType::Amount, 0},
        {"importo_passivo", FieldType::Amount, 0},
        {"saldo", FieldType::Amount, 0},
        {"t_inserimento", FieldType::Text, 20},
        {"NumScad", FieldType::Text, 20},
    };
}

} // namespace scad
