/*
 * Fills the table with rows computed from their index alone, inside one bulk load, so equal row
 * counts give equal registers.
 */
#pragma once
// A register of `rows` schedule entries as the report benchmarks print it:
// every field filled, some descriptions wider than their column.
#include <string>

#include "data/scad_fields.h"
#include "platform/dataset/mem_table.h"

inline void fillSampleRegister(platform::MemTable& table, int rows)
{
    using namespace platform;
    const char* descriptions[] = {"Fattura fornitore energia elettrica", "Canone locazione ufficio via Roma",
                                  "Rata mutuo ipotecario prima casa - quota capitale e interessi trimestre",
                                  "Incasso cliente Rossi S.r.l.", "F24 versamento IVA mensile"};
    table.beginBulkLoad();
    for (int n = 0; n < rows; ++n) {
        table.append();
        // Dates repeat every 20,000 rows, and the document date always sits 31 days before the due
        // date.
        table.field(scad::kDScadenza).setAsDate(makeDate(2000, 1, 1) + n % 20000);
        // The third description is the one wider than its column.
        table.field(scad::kDescrizione).setAsString(descriptions[n % 5]);
        table.field(scad::kDataDocumento).setAsDate(makeDate(1999, 12, 1) + n % 20000);
        table.field(scad::kNDocumento).setAsString(std::to_string(n % 100000) + "/A");
        table.field(scad::kTDocumento).setAsAmount(100.0 + n % 9000 + 0.45);
        // Odd rows are receivables, even rows payables; the total is the same figure plus 0.45.
        table.field(scad::kImportoAttivo).setAsAmount(n % 2 ? 100.0 + n % 9000 : 0);
        table.field(scad::kImportoPassivo).setAsAmount(n % 2 ? 0 : 100.0 + n % 9000);
        table.post();
    }
    table.endBulkLoad();
}
