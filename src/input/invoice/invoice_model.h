#pragma once
// An invoice as the reader takes it from its file: the few fields the
// register's entries come from, nothing else of the document.
#include <optional>
#include <string>
#include <vector>

#include "input/invoice/invoice_import.h"

namespace scad::invoice {

// One DettaglioPagamento: an instalment.
struct Payment {
    std::string method;                      // ModalitaPagamento, "MP05"
    std::optional<platform::Date> due;       // DataScadenzaPagamento
    std::optional<platform::Date> termsFrom; // DataRiferimentoTerminiPagamento
    std::optional<int> termsDays;            // GiorniTerminiPagamento
    std::optional<double> amount;            // ImportoPagamento
    bool operator==(const Payment&) const = default;
};

// One FatturaElettronicaBody with the header of its file.
struct Invoice {
    std::string source;        // where it was read, as LeftOut::source without the number
    std::string format;        // FormatoTrasmissione: FPA12, FPR12, FSM10
    Party seller;              // CedentePrestatore
    Party buyer;               // CessionarioCommittente
    std::string documentType;  // TipoDocumento, "TD01"
    std::string number;        // Numero
    platform::Date date = 0;   // Data
    std::optional<double> total;  // ImportoTotaleDocumento
    double summaryTotal = 0;   // the summary's taxable amounts and taxes (FSM10: its amounts)
    bool withholding = false;  // DatiRitenuta present
    std::vector<Payment> payments;  // every DettaglioPagamento of every DatiPagamento
    bool hasPaymentData = false;
};

} // namespace scad::invoice
