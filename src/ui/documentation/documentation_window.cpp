/*
 * Builds the documentation notice dialog and the helper that opens a program document. The
 * constructor creates docked panels: a top strip, a bottom strip holding the link field, and a
 * client panel holding the centred notice. resizeEvent lays them out again at every size change.
 * ApriDocumentazione opens the named file from the program folder when it exists; otherwise it
 * runs FFINFO modally, and does nothing while FFINFO is null.
 */
#include "ui/documentation/documentation_window.h"

#include <filesystem>
#include <system_error>

#include <QKeyEvent>
#include <QTextEdit>

#include "data/program_files.h"
#include "platform/qt/app/document_launch.h"
#include "platform/qt/app/fonts.h"
#include "platform/qt/controls/hyperlink_field.h"
#include "platform/qt/controls/panel.h"
#include "platform/qt/app/window_centring.h"

using platform::qt::Bevel;
using platform::qt::Dock;
using platform::qt::Panel;

// Starts null and is not set by the constructor, so ApriDocumentazione shows nothing until it
// points at a dialog.
TFFINFO* FFINFO = nullptr;

namespace {

// With the 9 px top strip and the 39 px bottom strip docked, 102 px of height remain for the
// notice.
constexpr int kClientWidth = 391;
constexpr int kClientHeight = 150;
// A reserved name until the maker publishes the documentation's address.
constexpr char kDocumentationAddress[] = "www.velmaro.example/documentazione";

// A strip with a raised inner and a lowered outer bevel in the 3-D light colour.
Panel* makeStrip(QWidget* parent, Dock dock, int height)
{
    auto* strip = new Panel(parent);
    strip->setBevelOuter(Bevel::Lowered);
    strip->setBevelInner(Bevel::Raised);
    strip->setColorRole(QPalette::Midlight);
    strip->resize(kClientWidth, height);
    platform::qt::setDock(strip, dock);
    return strip;
}

} // namespace

TFFINFO::TFFINFO(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("DOCUMENTAZIONE - INFORMATIVE"));
    setFont(platform::qt::desktopFont(QStringLiteral("MS Sans Serif"), 11));
    setSizeGripEnabled(false);

    Panel1 = makeStrip(this, Dock::Top, 9);
    Panel2 = makeStrip(this, Dock::Bottom, 39);

    Panel3 = new Panel(this);
    Panel3->setBevelOuter(Bevel::Raised);
    Panel3->setBevelInner(Bevel::Lowered);
    platform::qt::setDock(Panel3, Dock::Client);

    Memo1 = new QTextEdit(Panel3);
    Memo1->setAcceptRichText(false);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QTextEdit::WidgetWidth);
    Memo1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Memo1->setLineWidth(1);
    Memo1->setFont(platform::qt::desktopFont(QStringLiteral("Times New Roman"), 19));
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, QColor(0xF2, 0xF0, 0xE3));
    memoPalette.setColor(QPalette::Text, QColor(0x75, 0x75, 0x75));
    Memo1->setPalette(memoPalette);
    // Every line centred, also the ones the user types.
    QTextOption centred = Memo1->document()->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    // Horizontal scrolling is off, so a word wider than the box breaks inside itself instead of
    // running out of sight.
    centred.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->document()->setDefaultTextOption(centred);
    Memo1->setPlainText(QStringLiteral("La documentazione e le informative relative \n"
                                       "alle evoluzioni dell'velmaro sono residenti\n"
                                       "nel ns. sito web (causa frequenti\n"
                                       "evoluzioni del software)."));
    platform::qt::setDock(Memo1, Dock::Client);

    cxHyperLinkEdit4 = new platform::qt::HyperlinkField(Panel2);
    cxHyperLinkEdit4->setShadow(true);
    cxHyperLinkEdit4->setText(QString::fromLatin1(kDocumentationAddress));
    Panel2->placeAt(cxHyperLinkEdit4, 57, 8, 272, 24);

    // The panels never take focus themselves; the keyboard reaches only the widgets inside them.
    for (QWidget* w : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Panel2),
                       static_cast<QWidget*>(Panel3)})
        w->setFocusPolicy(Qt::NoFocus);

    resize(kClientWidth, kClientHeight);
    // Centred after the resize so that the final size is used.
    platform::qt::centreOnScreen(this);
}

TFFINFO::~TFFINFO() = default;

void TFFINFO::keyPressEvent(QKeyEvent* event)
{
    // The window has no buttons: Esc does not close it, only the title bar does.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event keeps QDialog from rejecting the dialog, which it otherwise does on
        // Esc.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFFINFO::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing puts the focus on the notice, not on the link.
    Memo1->setFocus(Qt::ActiveWindowFocusReason);
}

void TFFINFO::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The docked children are placed again inside the new client rectangle.
    platform::qt::layoutDocked(this, rect());
}

void ApriDocumentazione(const std::string& documento)
{
    std::error_code ec;
    // The error_code overload returns false instead of throwing when the path cannot be checked. A
    // folder is not a regular file, so it also falls through to the notice.
    if (std::filesystem::is_regular_file(std::filesystem::path(ProgramDir + documento), ec)) {
        ApriDocumento(documento, "", ProgramDir, 5);
        return;
    }
    // exec blocks until the user closes the window from its title bar.
    if (FFINFO)
        FFINFO->exec();
}
