/*
 * Builds the main window from docked panels instead of Qt layouts. The top band holds the banner
 * and a title caption. The middle band holds the register grid and a column of command buttons.
 * The bottom band holds the notice, a link field and two hidden buttons. layoutDocked is run again
 * on each layout request and resize to place the docked widgets, and each button or menu action
 * calls a handler of the class. Local files dropped on the window are passed to onFilesDropped
 * once the drop has ended.
 */
#include "ui/main/main_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "data/data_module.h"
#include "platform/qt/filter/filter_grid_binding.h"
#include "platform/qt/app/fonts.h"
#include "platform/qt/grid/grid_widget.h"
#include "platform/qt/controls/hyperlink_field.h"
#include "platform/qt/controls/panel.h"
#include "platform/qt/controls/split_button.h"
#include "platform/qt/app/window_centring.h"
#include "ui/main/schedule_grid.h"

TFFMAIN* FFMAIN = nullptr;

using platform::qt::Bevel;
using platform::qt::desktopFont;
using platform::qt::Dock;
using platform::qt::Panel;
using platform::qt::setDock;

namespace {

// Text shown in the bottom band: the notice caption and the link field.
const QString kMakersNotice = QStringLiteral("Velmaro - Scadenzario delle scadenze attive e passive");
const QString kMakersAddress = QStringLiteral("www.velmaro.example");

// size sets the dimension across the dock side: the height for Top or Bottom, the width for Left
// or Right. It is ignored for Client, where callers pass 0. For example, Dock::Top with 89 gives a
// panel 89 high with its width left as it was.
Panel* makePanel(QWidget* parent, Dock dock, int size, Bevel outer, Bevel inner, int bevelWidth = 1)
{
    auto* panel = new Panel(parent);
    panel->setBevelOuter(outer);
    panel->setBevelInner(inner);
    panel->setBevelWidth(bevelWidth);
    if (dock == Dock::Top || dock == Dock::Bottom)
        panel->resize(panel->width(), size);
    else if (dock == Dock::Left || dock == Dock::Right)
        panel->resize(size, panel->height());
    setDock(panel, dock);
    return panel;
}

// Styles a button and places it at a fixed 121 by 33 inside the panel. It returns the same button
// so that creation and assignment fit on one line.
QPushButton* makeCommandButton(QPushButton* button, Panel* panel, int x, int y)
{
    button->setFont(desktopFont(QStringLiteral("Tahoma"), 15));
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, Qt::black);
    button->setPalette(pal);
    // Enter presses the focused button, as Space does.
    button->setAutoDefault(true);
    panel->placeAt(button, x, y, 121, 33);
    return button;
}

} // namespace

TFFMAIN::TFFMAIN(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Scadenzario"));
    setFont(desktopFont(QStringLiteral("MS Sans Serif"), 11));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    // Top band.
    Panel1 = makePanel(this, Dock::Top, 89, Bevel::Raised, Bevel::Lowered, 3);
    Panel1->setColorRole(QPalette::Midlight);
    // Panel8 takes 168 pixels at the right of the top band, and the banner fills what is left.
    Panel8 = makePanel(Panel1, Dock::Right, 168, Bevel::Raised, Bevel::Lowered);
    Image1 = new QLabel(Panel1);
    Image1->setPixmap(QPixmap(QStringLiteral(":/ui/main/banner.jpg")));
    Image1->setAlignment(Qt::AlignCenter);
    setDock(Image1, Dock::Client);
    // Panel9 carries the title caption across the top of Panel8, and Panel10 fills the space below
    // it.
    Panel9 = makePanel(Panel8, Dock::Top, 39, Bevel::Raised, Bevel::Lowered, 2);
    Panel9->setSingleBorder(true);
    Panel9->setCaption(QStringLiteral("Scadenzario"));
    Panel9->setCaptionColorRole(QPalette::Highlight);
    Panel9->setFont(desktopFont(QStringLiteral("Tahoma"), 16, true));
    Panel10 = makePanel(Panel8, Dock::Client, 0, Bevel::Raised, Bevel::None);

    // Bottom band, right to left.
    Panel2 = makePanel(this, Dock::Bottom, 49, Bevel::Raised, Bevel::Lowered, 3);
    Panel2->setColorRole(QPalette::Midlight);
    // Panel7 takes 170 pixels at the right edge, then comes a 4-pixel spacer, then Panel4 at 226,
    // and the notice fills the remaining width.
    Panel7 = makePanel(Panel2, Dock::Right, 170, Bevel::None, Bevel::Lowered);
    StaticText2 = makePanel(Panel2, Dock::Right, 4, Bevel::None, Bevel::None);
    Panel4 = makePanel(Panel2, Dock::Right, 226, Bevel::None, Bevel::Lowered);
    StaticText1 = makePanel(Panel2, Dock::Client, 0, Bevel::Raised, Bevel::Lowered);
    StaticText1->setCaption(kMakersNotice);
    StaticText1->setFont(desktopFont(QStringLiteral("MS Sans Serif"), 16));
    {
        QPalette pal = StaticText1->palette();
        pal.setColor(QPalette::ButtonText, Qt::black);
        StaticText1->setPalette(pal);
    }
    cxHyperLinkEdit3 = new platform::qt::HyperlinkField(Panel4);
    cxHyperLinkEdit3->setFont(desktopFont(QStringLiteral("MS Sans Serif"), 16));
    cxHyperLinkEdit3->setText(kMakersAddress);
    // The link field sits at a fixed position inside Panel4: 33 + 184 = 217 of its 226 pixels.
    Panel4->placeAt(cxHyperLinkEdit3, 33, 4, 184, 28);
    BBHelp = new QPushButton(QStringLiteral("?"), Panel7);
    BBHelp->setFont(desktopFont(QStringLiteral("Tahoma"), 15, true));
    Panel7->placeAt(BBHelp, 8, 8, 73, 21);
    // The help and info buttons are created and connected below but stay hidden.
    BBHelp->hide();
    BBInforma = new QPushButton(QStringLiteral("i"), Panel7);
    BBInforma->setFont(desktopFont(QStringLiteral("Tahoma"), 16, true));
    Panel7->placeAt(BBInforma, 96, 8, 65, 21);
    BBInforma->hide();

    // Middle band.
    Panel3 = makePanel(this, Dock::Client, 0, Bevel::Raised, Bevel::Lowered, 3);
    Panel3->setBorderWidth(1);
    Panel3->setColorRole(QPalette::Midlight);
    Panel6 = makePanel(Panel3, Dock::Client, 0, Bevel::Lowered, Bevel::Lowered);
    Panel6->setColorRole(QPalette::Midlight);
    // The command column is 142 wide; buttons at x 8 and 121 wide end at 129, leaving a margin.
    // The grid fills the rest of Panel6.
    Panel5 = makePanel(Panel6, Dock::Right, 142, Bevel::Raised, Bevel::Lowered, 2);
    Panel5->setSingleBorder(true);
    Panel5->setColorRole(QPalette::Midlight);
    cxGrid1 = createGrid(Panel6);
    setDock(cxGrid1, Dock::Client);

    // Buttons stand 32 apart, at y 8, 40, 72 and 104; Esci drops to 160, set apart from the
    // others.
    BBInserisci = makeCommandButton(new QPushButton(QStringLiteral("Inserisci"), Panel5), Panel5, 8, 8);
    BBModifica = makeCommandButton(new QPushButton(QStringLiteral("Modifica"), Panel5), Panel5, 8, 40);
    BBCancella = makeCommandButton(new QPushButton(QStringLiteral("Cancella"), Panel5), Panel5, 8, 72);
    BBStampa = new platform::qt::SplitButton(QStringLiteral("Stampa"), Panel5);
    // The split button is styled through the same helper, with its return ignored, because
    // BBStampa keeps its own type.
    makeCommandButton(BBStampa, Panel5, 8, 104);
    BBEsci = makeCommandButton(new QPushButton(QStringLiteral("Esci"), Panel5), Panel5, 8, 160);

    PopupMenu1 = new QMenu(this);
    StampaTOTALE1 = PopupMenu1->addAction(QStringLiteral("Stampa TOTALE"));
    StampaHTMLselezione1 = PopupMenu1->addAction(QStringLiteral("Stampa HTML (selezione)"));
    // The two print actions are reached only through this drop-down menu on Stampa.
    BBStampa->setDropDownMenu(PopupMenu1);

    connect(BBInserisci, &QPushButton::clicked, this, [this] { BBInserisciClick(); });
    connect(BBModifica, &QPushButton::clicked, this, [this] { BBModificaClick(); });
    connect(BBCancella, &QPushButton::clicked, this, [this] { BBCancellaClick(); });
    connect(BBEsci, &QPushButton::clicked, this, [this] { BBEsciClick(); });
    connect(StampaTOTALE1, &QAction::triggered, this, [this] { StampaTOTALE1Click(); });
    connect(StampaHTMLselezione1, &QAction::triggered, this, [this] { StampaHTMLselezione1Click(); });
    connect(BBHelp, &QPushButton::clicked, this, [this] { BBHelpClick(); });
    connect(BBInforma, &QPushButton::clicked, this, [this] { BBInformaClick(); });

    // Tab goes round the grid and the five commands in that order.
    setTabOrder(cxGrid1, BBInserisci);
    setTabOrder(BBInserisci, BBModifica);
    setTabOrder(BBModifica, BBCancella);
    setTabOrder(BBCancella, BBStampa);
    setTabOrder(BBStampa, BBEsci);

    // Invoice files dropped on the window are offered for import.
    setAcceptDrops(true);

    // Restored: 966 x 587, its frame centred on the desktop.
    resize(966, 587);
    // Centred after the resize.
    platform::qt::centreOnScreen(this);
}

TFFMAIN::~TFFMAIN() = default;

platform::grid::FilterState& TFFMAIN::GridFilter()
{
    // The grid must have a FilterGridBinding child, since findChild returns null when there is
    // none. The state is returned by reference, so changes go straight to the grid's filter.
    return cxGrid1->findChild<platform::qt::FilterGridBinding*>()->state();
}

void TFFMAIN::BringForward()
{
    // Only the minimized bit is cleared, so other state is kept. For example, minimized and
    // maximized becomes maximized and active.
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

// The middle band's view of the register.
QWidget* TFFMAIN::createGrid(QWidget* parent)
{
    // The grid is bound to the data module's DSScad, so DM1 must exist before this window is
    // built.
    return createcxGrid1(DM1->DSScad, parent);
}

bool TFFMAIN::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        platform::qt::layoutDocked(this, rect());
    return QWidget::event(event);
}

void TFFMAIN::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Runs after the base handler so the docked widgets are placed within the new rect().
    platform::qt::layoutDocked(this, rect());
}

void TFFMAIN::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FormShow runs only on the first show; shown_ keeps later shows, such as a restore after
    // hiding, from repeating it.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFFMAIN::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // closed is emitted only when the close went through; a close the event ignored emits nothing.
    if (event->isAccepted())
        emit closed();
}

namespace {

std::vector<std::string> droppedFiles(const QMimeData* data)
{
    std::vector<std::string> paths;
    // No mime data or no URLs gives an empty list.
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return paths;
}

} // namespace

void TFFMAIN::dragEnterEvent(QDragEnterEvent* event)
{
    // The drag is accepted only when a receiver is set and at least one local file is offered;
    // otherwise the drop is refused.
    if (onFilesDropped && !droppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void TFFMAIN::dropEvent(QDropEvent* event)
{
    // The paths are read now, because the event and its mime data no longer exist when the queued
    // call runs. They are moved into the lambda for the same reason.
    std::vector<std::string> paths = droppedFiles(event->mimeData());
    if (!onFilesDropped || paths.empty()) return;
    event->acceptProposedAction();
    // After the drop has ended: the import window is modal.
    QMetaObject::invokeMethod(this, [this, paths = std::move(paths)] { onFilesDropped(paths); }, Qt::QueuedConnection);
}
