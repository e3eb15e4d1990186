/*
 * Builds the modal preview shown before an invoice import: a table of the entries to enter, a
 * table of the files and invoices left out with their reasons, a summary and two buttons. The
 * check supplies the entries to enter and those already in the register. The plan supplies what
 * was left out, and both go to TallyOf for the summary. Nothing is entered here; the caller reads
 * the dialog's result, which is Accepted only through Conferma.
 */
#include "ui/import/import_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>

#include "input/register/import_report.h"
#include "platform/qt/app/window_centring.h"
#include "platform/regional/regional_settings.h"

namespace {

using scad::invoice::PlannedEntry;

// Turns a UTF-8 std::string into a QString.
QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Returns an empty, read-only table that selects one whole row at a time and has no row-number
// column. Rows are added later through addRow.
QTableWidget* table(const QStringList& headers, const QString& name, QWidget* parent)
{
    // The column count comes from the header count, so every row added must fit that many cells.
    auto* t = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    t->setAccessibleName(name);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setTabKeyNavigation(false);  // Tab leaves the table for the next control
    t->verticalHeader()->setVisible(false);
    t->setWordWrap(false);
    return t;
}

// Appends one row at the bottom. rightAligned lists column indexes; for example, {4, 5}
// right-aligns the two amount columns of the entries table.
void addRow(QTableWidget* t, const QStringList& cells, const QList<int>& rightAligned = {})
{
    const int row = t->rowCount();
    t->insertRow(row);
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (rightAligned.contains(c)) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setItem(row, c, item);
    }
}

// Dates and amounts are formatted by the platform's regional helpers, so the table matches how
// they are written elsewhere.
QString date(platform::Date d) { return text(platform::formatDate(d)); }
QString amount(double a) { return text(platform::formatGroupedAmount(a)); }

} // namespace

ImportWindow::ImportWindow(const scad::invoice::ImportPlan& plan, const scad::invoice::RegisterCheck& check,
                           QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportWindow"));
    setWindowTitle(QStringLiteral("IMPORTAZIONE FATTURE ELETTRONICHE"));
    setModal(true);

    auto* heading = new QLabel(QStringLiteral("Scadenze da inserire nel registro:"), this);
    Entries = table({QStringLiteral("Scadenza"), QStringLiteral("Descrizione"), QStringLiteral("N. documento"),
                     QStringLiteral("Data documento"), QStringLiteral("Totale documento"), QStringLiteral("Importo"),
                     QStringLiteral("Lato"), QStringLiteral("Verifica")},
                    QStringLiteral("Scadenze da inserire"), this);
    Entries->setObjectName(QStringLiteral("Entries"));
    heading->setBuddy(Entries);
    // One row per entry still to enter. Lato shows attivo or passivo, and Verifica stays empty
    // unless the entry is flagged for checking.
    for (const PlannedEntry& e : check.toEnter)
        addRow(Entries,
               {date(e.dueDate), text(e.description), text(e.documentNumber), date(e.documentDate),
                amount(e.documentTotal), amount(e.amount), e.attivo ? QStringLiteral("attivo") : QStringLiteral("passivo"),
                e.toCheck ? QStringLiteral("da verificare") : QString()},
               {4, 5});

    auto* leftHeading = new QLabel(QStringLiteral("File e fatture non inseriti:"), this);
    LeftOut = table({QStringLiteral("File o fattura"), QStringLiteral("Motivo")},
                    QStringLiteral("File e fatture non inseriti"), this);
    LeftOut->setObjectName(QStringLiteral("LeftOut"));
    leftHeading->setBuddy(LeftOut);
    // An invoice whose entries are all in the register already is named once.
    std::map<std::string, int> present;
    // The map counts the entries per source file and keeps the sources sorted. For example, an
    // invoice with three entries already present yields one row, and the counts themselves are not
    // shown.
    for (const PlannedEntry& e : check.alreadyPresent) ++present[e.source];
    for (const auto& [source, count] : present) {
        (void)count;
        addRow(LeftOut, {text(source), QStringLiteral("già presente nel registro")});
    }
    // A refused file gets the "file rifiutato: " prefix before its reason; other left-out items
    // show the bare reason.
    for (const scad::invoice::LeftOut& l : plan.leftOut)
        addRow(LeftOut, {text(l.source), text((l.refused ? "file rifiutato: " : "") + l.reason)});

    // Columns are sized only after all rows exist, so the widths fit the longest cell. The last
    // column then stretches to fill the width.
    for (QTableWidget* t : {Entries, LeftOut}) {
        t->resizeColumnsToContents();
        t->horizontalHeader()->setStretchLastSection(true);
    }

    // The summary text is built from the same plan and check as the tables, so its counts match
    // their rows.
    const scad::invoice::ImportTally tally = scad::invoice::TallyOf(plan, check);
    Summary = new QLabel(text(scad::invoice::ImportSummary(tally, false)), this);
    Summary->setObjectName(QStringLiteral("Summary"));
    Summary->setWordWrap(true);
    // Selectable and focusable, so the summary can be reached with Tab and its text copied.
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Summary->setFocusPolicy(Qt::StrongFocus);

    BBConferma = new QPushButton(QStringLiteral("Conferma"), this);
    BBConferma->setObjectName(QStringLiteral("BBConferma"));
    BBConferma->setDefault(true);
    // With nothing to enter Conferma is disabled and Esci becomes the default below, so Enter
    // leaves the window.
    BBConferma->setEnabled(!check.toEnter.empty());
    BBEsci = new QPushButton(QStringLiteral("Esci"), this);
    BBEsci->setObjectName(QStringLiteral("BBEsci"));
    if (check.toEnter.empty()) BBEsci->setDefault(true);
    connect(BBConferma, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBEsci, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBConferma);
    buttons->addWidget(BBEsci);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(Entries, 3);
    layout->addWidget(leftHeading);
    layout->addWidget(LeftOut, 1);
    layout->addWidget(Summary);
    layout->addLayout(buttons);

    // Tab follows the reading order: entries, left out, summary, then the two buttons.
    setTabOrder(Entries, LeftOut);
    setTabOrder(LeftOut, Summary);
    setTabOrder(Summary, BBConferma);
    setTabOrder(BBConferma, BBEsci);
    Entries->setFocus();
    // The first row is selected only when it exists; an empty table is left with no selection.
    if (Entries->rowCount() > 0) Entries->selectRow(0);
    resize(980, 560);
    platform::qt::centreOnScreen(this);
}
