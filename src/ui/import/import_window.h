#pragma once
// The import window: before anything is entered, every entry the invoices
// would make and every file or invoice left out with its reason, with the
// counts and sums. "Conferma" enters them all, "Esci" nothing.
#include <QDialog>

#include "input/invoice/invoice_import.h"
#include "input/register/register_match.h"

class QLabel;
class QPushButton;
class QTableWidget;

class ImportWindow : public QDialog {
    Q_OBJECT
public:
    ImportWindow(const scad::invoice::ImportPlan& plan, const scad::invoice::RegisterCheck& check,
                 QWidget* parent = nullptr);

    QTableWidget* Entries;  // the entries to enter, one row each
    QTableWidget* LeftOut;  // the files and invoices left out, with why
    QLabel* Summary;
    QPushButton* BBConferma;
    QPushButton* BBEsci;
};
