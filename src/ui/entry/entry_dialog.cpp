#include "ui/entry/entry_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/data_module.h"
#include "data/scad_fields.h"
#include "platform/qt/app/button_keys.h"
#include "platform/qt/controls/calculator_edit.h"
#include "platform/qt/controls/date_edit.h"
#include "platform/qt/controls/db_edit.h"
#include "platform/qt/app/fonts.h"
#include "platform/qt/app/message_boxes.h"
#include "platform/qt/controls/panel.h"
#include "platform/qt/app/window_centring.h"

TFMFSCAD* FMFSCAD = nullptr;

using platform::qt::Bevel;
using platform::qt::desktopFont;

namespace {

const QString kTerminal = QStringLiteral("HE_TERMINAL");
const QColor kDarkBlue(0x00, 0x00, 0x8A);
const QColor kDarkRed(0xBB, 0x00, 0x00);
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kLabelGround(0xF4, 0xF3, 0xEA);

void colour(QWidget* w, QPalette::ColorRole groundRole, const QColor& ground, QPalette::ColorRole textRole,
            const QColor& text)
{
    QPalette pal = w->palette();
    pal.setColor(groundRole, ground);
    pal.setColor(textRole, text);
    w->setPalette(pal);
}

} // namespace

TFMFSCAD::TFMFSCAD(QWidget* parent) : QDialog(parent), DataSource1(DM1 ? &DM1->ScadData : nullptr)
{
    FMFSCAD = this;
    buildLayout();
    platform::qt::centreOnScreen(this);
}

TFMFSCAD::~TFMFSCAD()
{
    // The edits are child widgets and outlive the member DataSource1: let go
    // of it while it still exists.
    for (auto* edit : findChildren<platform::qt::DbLineEdit*>()) edit->setDataBinding(nullptr, {});
    if (FMFSCAD == this) FMFSCAD = nullptr;
}

void TFMFSCAD::buildLayout()
{
    using namespace platform::qt;
    setWindowTitle(QStringLiteral("INSERIMENTO/MODIFICA SCADENZA"));
    setModal(true);
    setSizeGripEnabled(false);
    resize(643, 205);
    setBackgroundRole(QPalette::Button);

    Panel2 = new Panel(this);
    Panel2->setObjectName("Panel2");
    Panel2->setBevelInner(Bevel::Lowered);
    Panel2->setBorderWidth(2);
    Panel2->setColorRole(QPalette::Midlight);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(Panel2);
    fill->activate();

    const QPalette::ColorRole ground = QPalette::Base;
    const QColor window = palette().color(QPalette::Base);
    const QColor light3d = palette().color(QPalette::Midlight);
    const QColor tooltip = palette().color(QPalette::ToolTipBase);

    auto dateEdit = [&](const char* name, int x, int y) {
        auto* e = new DbDateEdit(Panel2);
        e->setObjectName(name);
        e->setFont(desktopFont(kTerminal, 11));
        colour(e, ground, window, QPalette::Text, kDarkBlue);
        Panel2->placeAt(e, x, y, 105, 22);
        return e;
    };
    auto textEdit = [&](const char* name, int x, int y, int w, const QColor& back, const QColor& text) {
        auto* e = new DbEdit(Panel2);
        e->setObjectName(name);
        e->setFont(desktopFont(kTerminal, 12));
        colour(e, ground, back, QPalette::Text, text);
        Panel2->placeAt(e, x, y, w, 23);
        return e;
    };
    auto calcEdit = [&](const char* name, int x, const QColor& back) {
        auto* e = new DbCalcEdit(Panel2);
        e->setObjectName(name);
        e->setFont(desktopFont(kTerminal, 11));
        colour(e, ground, back, QPalette::Text, kDarkBlue);
        Panel2->placeAt(e, x, 104, 113, 22);
        return e;
    };
    EditD_Scadenza = dateEdit("EditD_Scadenza", 104, 16);
    EditDescrizione = textEdit("EditDescrizione", 104, 48, 529, window, kDarkBlue);
    EditN_Documento = textEdit("EditN_Documento", 8, 104, 97, window, kDarkBlue);
    EditData_Documento = dateEdit("EditData_Documento", 112, 104);
    EditT_Documento = calcEdit("EditT_Documento", 216, window);
    EditImporto_Attivo = calcEdit("EditImporto_Attivo", 336, tooltip);
    EditImporto_Passivo = calcEdit("EditImporto_Passivo", 448, tooltip);
    DBEdit12 = textEdit("DBEdit12", 592, 104, 17, light3d, kDarkRed);

    // The separator bar reaches past both edges.
    Panel4 = new Panel(Panel2);
    Panel4->setObjectName("Panel4");
    Panel4->setBevelOuter(Bevel::Lowered);
    Panel4->setBevelInner(Bevel::Lowered);
    Panel4->setColorRole(QPalette::Highlight);
    Panel2->placeAt(Panel4, -16, 144, 665, 9);

    auto button = [&](const char* name, const QString& caption, int x) {
        auto* b = new QPushButton(caption, Panel2);
        b->setObjectName(name);
        b->setFont(desktopFont(QStringLiteral("Tahoma"), 15));
        colour(b, QPalette::Button, palette().color(QPalette::Button), QPalette::ButtonText, Qt::black);
        // Neither Enter nor Esc presses a button of this dialog.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setProperty(kNoEnterProperty, true);
        Panel2->placeAt(b, x, 160, 121, 33);
        return b;
    };
    BBInserisci = button("BBInserisci", QStringLiteral("Conferma"), 352);
    BBEsci = button("BBEsci", QStringLiteral("Esci"), 480);
    // Each deals with a text the focused field refused: "Conferma" reports
    // it, "Esci" drops it.
    BBInserisci->setProperty("handlesTyping", true);
    BBEsci->setProperty("handlesTyping", true);
    connect(BBInserisci, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BBEsci, &QPushButton::clicked, this, [this] { Button2Click(); });

    auto label = [&](const char* name, const QString& caption, int x, int y, int pixels, bool bold,
                     const QColor& text, const QColor& back) {
        auto* l = new QLabel(caption, Panel2);
        l->setObjectName(name);
        l->setFont(desktopFont(kTerminal, pixels, bold));
        l->setMargin(0);
        l->setIndent(0);
        // Opaque, on its own colours whatever palette the desktop brings.
        l->setStyleSheet(QStringLiteral("QLabel { color: %1; background-color: %2; }").arg(text.name(), back.name()));
        l->adjustSize();
        Panel2->placeAt(l, x, y, l->width(), l->height());
        return l;
    };
    Label4 = label("Label4", QStringLiteral("Data Scadenza"), 8, 16, 12, false, kGreen, kLabelGround);
    Label7 = label("Label7", QStringLiteral("Descrizione"), 8, 56, 12, false, kGreen, kLabelGround);
    Label11 = label("Label11", QStringLiteral("Num.Doc."), 8, 85, 12, false, kGreen, kLabelGround);
    Label12 = label("Label12", QStringLiteral("Data Doc."), 112, 85, 12, false, kGreen, kLabelGround);
    Label13 = label("Label13", QStringLiteral("Tot.Doc."), 224, 85, 12, false, kGreen, kLabelGround);
    Label14 = label("Label14", QStringLiteral("ATTIVO    "), 337, 85, 13, true, kDarkBlue, tooltip);
    Panel2->placeAt(Label14, 337, 85, 112, 16);
    Label15 = label("Label15", QStringLiteral("PASSIVO  "), 449, 85, 13, true, kDarkBlue, tooltip);
    Label16 = label("Label16", QStringLiteral("(S)aldata"), 568, 85, 12, false, Qt::white, kDarkRed);
    // Each caption names its field for a screen reader; none has a mnemonic,
    // so no key is taken.
    const std::pair<QLabel*, QWidget*> captions[] = {
        {Label4, EditD_Scadenza},       {Label7, EditDescrizione},     {Label11, EditN_Documento},
        {Label12, EditData_Documento},  {Label13, EditT_Documento},    {Label14, EditImporto_Attivo},
        {Label15, EditImporto_Passivo}, {Label16, DBEdit12},
    };
    for (const auto& [caption, field] : captions) caption->setBuddy(field);

    const std::pair<platform::qt::DbLineEdit*, const char*> bindings[] = {
        {EditD_Scadenza, "d_scadenza"},       {EditDescrizione, "descrizione"},
        {EditN_Documento, "n_documento"},     {EditData_Documento, "data_documento"},
        {EditT_Documento, "t_documento"},     {EditImporto_Attivo, "importo_attivo"},
        {EditImporto_Passivo, "importo_passivo"}, {DBEdit12, "t_inserimento"},
    };
    for (const auto& [edit, fieldName] : bindings) edit->setDataBinding(&DataSource1, fieldName);

    QWidget* const tabOrder[] = {EditD_Scadenza,     EditDescrizione,     EditN_Documento,
                                 EditData_Documento, EditT_Documento,     EditImporto_Attivo,
                                 EditImporto_Passivo, DBEdit12,           BBInserisci,
                                 BBEsci};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

    EditDescrizione->installEventFilter(this);
    EditN_Documento->installEventFilter(this);

    // Until the user picks a field, the background holds the focus; Tab
    // then goes to the due date.
    lastFocus_ = Panel2;
}

void TFMFSCAD::ApriInserimento()
{
    FModo = 1;
    exec();
}

void TFMFSCAD::ApriModifica()
{
    FModo = 2;
    exec();
}

void TFMFSCAD::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    if (lastFocus_) {
        focusControl(lastFocus_);
        // The control shows that it has the focus, a button its frame:
        // Space would press it.
        setAttribute(Qt::WA_KeyboardFocusChange);
    }
    FormShow();
}

// Where the program puts the focus, a field's text is selected, as when the
// user tabs into it: typing replaces it.
void TFMFSCAD::focusControl(QWidget* control)
{
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

// The next entry starts on the due date with its text selected, so typing
// replaces today's date instead of running on after it.
void TFMFSCAD::focusDueDate()
{
    focusControl(EditD_Scadenza);
}

void TFMFSCAD::FormShow()
{
    platform::MemTable* t = table();
    if (!t) return;
    if (FModo == 1) {
        t->refresh();
        t->append();
        focusDueDate();
    } else if (FModo == 2) {
        try {
            t->edit();
        } catch (...) {
            platform::qt::showMessage(this, QStringLiteral("Riga non disponibile !"));
        }
    }
}

bool TFMFSCAD::ControllaDati()
{
    FMsgErrore.clear();
    FCampoErrore = nullptr;
    // A row that could not be opened for editing may not be readable either.
    platform::MemTable* t = table();
    if (t && (!t->isOpen() || (t->state() == platform::TableState::Browse && t->currentRow() == platform::kNoRow)))
        t = nullptr;

    // Counts characters only: a complete short date has ten.
    if (EditD_Scadenza->text().trimmed().size() < 10) {
        FMsgErrore = QStringLiteral("Data scadenza errata !!!");
        FCampoErrore = EditD_Scadenza;
    }
    const double attivo = t ? t->field(scad::kImportoAttivo).asAmount() : 0;
    const double passivo = t ? t->field(scad::kImportoPassivo).asAmount() : 0;
    if (attivo == 0 && passivo == 0) {
        FMsgErrore = QStringLiteral("Nessun importo inserito !!!");
        FCampoErrore = EditImporto_Attivo;
    }
    const std::string flag = t ? t->field(scad::kTInserimento).asString() : std::string();
    if (flag != "S" && flag != "" && flag != " ") {
        FMsgErrore = QStringLiteral("Valore in (S)aldata errato !!! [S=Saldata \"\"=Sospesa]");
        FCampoErrore = DBEdit12;
    }
    return FMsgErrore.isEmpty();
}

void TFMFSCAD::Button1Click()
{
    // A text a field refused is reported alone, with the focus back in its
    // field; the checks and the store wait for a text it takes.
    if (!platform::qt::DbLineEdit::storeTyping(DataSource1)) return;
    if (!ControllaDati()) {
        platform::qt::showMessage(this, FMsgErrore);
        if (FCampoErrore) focusControl(FCampoErrore);
        return;
    }
    platform::MemTable* t = table();
    if (!t) return;
    // Any failure here leaves the dialog open on the row as it was.
    try {
        const double attivo = t->field(scad::kImportoAttivo).asAmount();
        const double passivo = t->field(scad::kImportoPassivo).asAmount();
        t->field(scad::kSaldo).setAsAmount(attivo - passivo);
        for (int amount : {scad::kTDocumento, scad::kImportoAttivo, scad::kImportoPassivo}) {
            platform::Field f = t->field(amount);
            if (f.isNull()) f.setAsAmount(0);
        }
        t->post();
    } catch (...) {
        return;
    }
    if (FModo == 1) {
        t->append();
        focusDueDate();
    } else {
        accept();
    }
}

void TFMFSCAD::Button2Click()
{
    if (platform::MemTable* t = table()) {
        try {
            t->cancel();
        } catch (...) {
            // Leaving never fails.
        }
    }
    reject();
}

void TFMFSCAD::FormClose()
{
    platform::MemTable* t = table();
    if (!t) return;
    if (t->state() == platform::TableState::Insert || t->state() == platform::TableState::Edit) {
        try {
            t->cancel();
        } catch (...) {
            // Closing goes on whatever the table says.
        }
    }
}

void TFMFSCAD::done(int result)
{
    // Every way out (Esci, Conferma, the close box, Alt+F4) passes here.
    // What is typed and not stored goes with the row, without a word.
    platform::qt::DbLineEdit::discardTyping(DataSource1);
    FormClose();
    lastFocus_ = focusWidget();
    QDialog::done(result);
}

void TFMFSCAD::DBComboBox3KeyDown(int key)
{
    if (key == 45) Button1Click();
}

bool TFMFSCAD::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == EditDescrizione || watched == EditN_Documento)) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) DBComboBox3KeyDown(45);
    }
    return QDialog::eventFilter(watched, event);
}

void TFMFSCAD::keyPressEvent(QKeyEvent* event)
{
    // No cancel and no default button: Esc and Enter do nothing here.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
