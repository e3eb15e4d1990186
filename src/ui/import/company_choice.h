#pragma once
// The question of the first import: which of the parties named in the
// files is the company the register is kept for.
#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "input/invoice/invoice_import.h"

class QListWidget;
class QPushButton;

class CompanyChoice : public QDialog {
    Q_OBJECT
public:
    CompanyChoice(const std::vector<scad::invoice::Party>& parties, QWidget* parent = nullptr);

    // The id of the party chosen (Party::id()); none before "Conferma".
    std::optional<std::string> chosen() const;

    QListWidget* Parties;
    QPushButton* BBConferma;
    QPushButton* BBEsci;

private:
    std::vector<scad::invoice::Party> parties_;
};

// Asks, modal over `parent`; none when the user leaves.
std::optional<std::string> AskOwnCompany(const std::vector<scad::invoice::Party>& parties, QWidget* parent);
