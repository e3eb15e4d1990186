#include "platform/qt/controls/hyperlink_field.h"

#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

namespace platform::qt {

HyperlinkField::HyperlinkField(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::PointingHandCursor);
    setContextMenuPolicy(Qt::NoContextMenu);
    applyLinkLook();
}

void HyperlinkField::applyLinkLook()
{
    // setPalette and setFont raise change events that call back here; the flag breaks that loop.
    if (applying_)
        return;
    applying_ = true;
    QPalette pal = palette();
    // Only what differs is set, so a palette that already matches raises no further event.
    if (pal.color(QPalette::Text) != QColor(Qt::blue) || pal.color(QPalette::Base) != pal.color(QPalette::Button)) {
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        pal.setColor(QPalette::Text, QColor(Qt::blue));
        setPalette(pal);
    }
    if (!font().underline()) {
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
    }
    applying_ = false;
}

void HyperlinkField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        applyLinkLook();
}

QString HyperlinkField::linkAddress(const QString& text)
{
    const QString address = text.trimmed();
    if (address.isEmpty())
        return {};
    if (address.startsWith(QLatin1String("http://")))
        return address;
    // Text without the exact lowercase prefix gets it added after trimming; blank text gives an
    // empty address and openLink does nothing.
    return QLatin1String("http://") + address;
}

void HyperlinkField::openLink()
{
    const QString address = linkAddress(text());
    if (!address.isEmpty())
        QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void HyperlinkField::setShadow(bool shadow)
{
    if (!shadow) {
        setGraphicsEffect(nullptr);
        return;
    }
    // setGraphicsEffect deletes any effect the field had before.
    auto* effect = new QGraphicsDropShadowEffect(this);
    effect->setOffset(1, 1);
    effect->setBlurRadius(2);
    effect->setColor(palette().color(QPalette::Dark));
    setGraphicsEffect(effect);
}

void HyperlinkField::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    QLineEdit::mousePressEvent(event);
}

void HyperlinkField::mouseReleaseEvent(QMouseEvent* event)
{
    // Opens only when both press and release used the left button and the release is still inside,
    // so dragging off cancels.
    const bool click = pressed_ && event->button() == Qt::LeftButton
                       && rect().contains(event->position().toPoint());
    pressed_ = false;
    QLineEdit::mouseReleaseEvent(event);
    if (click)
        openLink();
}

void HyperlinkField::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Plain Enter goes on to QLineEdit.
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        openLink();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace platform::qt
