/*
 * Shows a push button whose right kArrowWidth pixels open a drop-down menu. hitButton keeps a
 * click in that strip from clicking the button, while mousePressEvent and keyPressEvent open the
 * menu through showDropDown. showDropDown holds the button down while the menu is up, and the
 * menu's aboutToHide lets it up again.
 */
#include "platform/qt/controls/split_button.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace platform::qt {

SplitButton::SplitButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void SplitButton::setDropDownMenu(QMenu* menu)
{
    menu_ = menu;
    // The button stays drawn pressed while the menu is open; the menu hiding, by a choice or by
    // Escape, lets it up.
    if (menu_)
        connect(menu_, &QMenu::aboutToHide, this, [this] { setDown(false); });
}

QRect SplitButton::arrowRect() const
{
    return QRect(width() - kArrowWidth, 0, kArrowWidth, height());
}

void SplitButton::showDropDown(OpenedBy by)
{
    if (!menu_)
        return;
    const QSize menuSize = menu_->sizeHint();
    // Example: a button 100 wide and a menu 60 wide give x = 20, so the menu is centred on the
    // button, just under its bottom edge; popup wants global coordinates, hence mapToGlobal.
    const QPoint below(width() / 2 - menuSize.width() / 2, height());
    setDown(true);
    menu_->popup(mapToGlobal(below));
    if (by == OpenedBy::Mouse) return;
    for (QAction* action : menu_->actions()) {
        // Skips disabled, hidden and separator items, so the current item is one that Enter can
        // run.
        if (action->isEnabled() && action->isVisible() && !action->isSeparator()) {
            menu_->setActiveAction(action);
            break;
        }
    }
}

void SplitButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    p.drawControl(QStyle::CE_PushButtonBevel, option);

    // The caption is centred on the main part; the arrow strip is set off
    // by an etched line.
    QStyleOptionButton label = option;
    label.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // The label ends one pixel before the arrow strip, so its text is centred on the main part
    // only.
    label.rect.setRight(arrowRect().left() - 1);
    p.drawControl(QStyle::CE_PushButtonLabel, label);

    const QRect arrow = arrowRect();
    const int margin = 4;
    p.setPen(palette().color(QPalette::Dark));
    // A Dark line with a Light line one pixel to its right gives the etched divider, 4 pixels
    // short of top and bottom.
    p.drawLine(arrow.left(), margin, arrow.left(), height() - margin - 1);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(arrow.left() + 1, margin, arrow.left() + 1, height() - margin - 1);

    QStyleOption arrowOption;
    arrowOption.initFrom(this);
    // The arrow sits 3 pixels in from each side of the strip, 7 pixels tall and centred
    // vertically.
    arrowOption.rect = QRect(arrow.left() + 3, arrow.center().y() - 3, arrow.width() - 6, 7);
    p.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrowOption);
}

void SplitButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && arrowRect().contains(event->position().toPoint())) {
        // Takes the focus as a click on the main part would, then opens the menu; the press is
        // accepted and never reaches QPushButton, so the button is not pressed or clicked.
        setFocus(Qt::MouseFocusReason);
        showDropDown(OpenedBy::Mouse);
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void SplitButton::keyPressEvent(QKeyEvent* event)
{
    const bool arrowKey = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    // Either Alt or Shift with Down or Up opens the menu; without them the keys go to QPushButton
    // as usual.
    if (arrowKey && (event->modifiers() & (Qt::AltModifier | Qt::ShiftModifier))) {
        showDropDown();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

bool SplitButton::hitButton(const QPoint& pos) const
{
    // The arrow strip never clicks the main part.
    return QPushButton::hitButton(pos) && !arrowRect().contains(pos);
}

} // namespace platform::qt
