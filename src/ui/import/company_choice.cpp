/*
 * Shows the invoice parties in a modal list and returns the id of the one the user confirms. The
 * constructor copies the parties into parties_ and fills the list in that same order, so a list
 * row is also an index into parties_. chosen() relies on this once exec() has returned.
 * AskOwnCompany puts the steps together: build the box, run it modally, read the choice.
 */
#include "ui/import/company_choice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/app/window_centring.h"

CompanyChoice::CompanyChoice(const std::vector<scad::invoice::Party>& parties, QWidget* parent)
    : QDialog(parent), parties_(parties)
{
    setObjectName(QStringLiteral("CompanyChoice"));
    setWindowTitle(QStringLiteral("AZIENDA DEL REGISTRO"));
    setModal(true);
    auto* question = new QLabel(QStringLiteral("Quale di queste parti è l'azienda di questo registro?\n"
                                               "Le fatture che emette diventano importi attivi, quelle che riceve passivi."),
                                this);
    Parties = new QListWidget(this);
    Parties->setObjectName(QStringLiteral("Parties"));
    Parties->setAccessibleName(QStringLiteral("Parti delle fatture"));
    question->setBuddy(Parties);
    // Each item shows the name and the id joined by a dash. This text is not read back; chosen()
    // goes to parties_ by row.
    for (const scad::invoice::Party& p : parties_)
        Parties->addItem(QString::fromStdString(p.name + "  —  " + p.id()));
    // The first party is preselected, so pressing Conferma without clicking picks it. With no
    // parties the current row stays -1.
    if (!parties_.empty()) Parties->setCurrentRow(0);

    BBConferma = new QPushButton(QStringLiteral("Conferma"), this);
    BBConferma->setObjectName(QStringLiteral("BBConferma"));
    BBConferma->setDefault(true);
    // With an empty list only Esci or closing the window remain, so chosen() gives none.
    BBConferma->setEnabled(!parties_.empty());
    BBEsci = new QPushButton(QStringLiteral("Esci"), this);
    BBEsci->setObjectName(QStringLiteral("BBEsci"));
    connect(BBConferma, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBEsci, &QPushButton::clicked, this, &QDialog::reject);
    // Double-click or Enter on an item accepts, as Conferma does, with that item already current.
    connect(Parties, &QListWidget::itemActivated, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBConferma);
    buttons->addWidget(BBEsci);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(Parties);
    layout->addLayout(buttons);
    Parties->setFocus();
    resize(560, 320);
    platform::qt::centreOnScreen(this);
}

std::optional<std::string> CompanyChoice::chosen() const
{
    const int row = Parties->currentRow();
    // Any ending other than Accepted gives none, even with a row selected. For example, closing
    // the window rejects the box, so row 0 is ignored. The bounds check also covers the -1 row of
    // an empty list.
    if (result() != QDialog::Accepted || row < 0 || row >= static_cast<int>(parties_.size())) return std::nullopt;
    return parties_[static_cast<std::size_t>(row)].id();
}

std::optional<std::string> AskOwnCompany(const std::vector<scad::invoice::Party>& parties, QWidget* parent)
{
    // The box lives on the stack, so chosen() must be read before it goes out of scope. exec()
    // blocks until accept or reject.
    CompanyChoice box(parties, parent);
    box.exec();
    return box.chosen();
}
