/*
 * Presents a SplitButton to assistive technology as a ButtonMenu. Its name is the caption without
 * mnemonic marks, its state adds the pressed, popup and default flags, and while enabled it offers
 * a press action, plus a show-menu action when a drop-down menu is set. Each query reads the
 * button live through button(), so nothing is cached between calls.
 */
#include "platform/qt/accessibility/split_button_accessible.h"

#include <QKeySequence>
#include <QMenu>
#include <QRegularExpression>

#include "platform/qt/controls/split_button.h"

namespace platform::qt::accessibility {

SplitButtonAccessible::SplitButtonAccessible(SplitButton* button) : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

SplitButton* SplitButtonAccessible::button() const { return static_cast<SplitButton*>(widget()); }

QString SplitButtonAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && button()->accessibleName().isEmpty()) {
        // Mnemonic marks are not read; a doubled one is a plain "&".
        static const QRegularExpression mark(QStringLiteral("&(?!&)"));
        // Example: "Sa&ve && Close" loses the mark before "v" and the second "&" of the pair,
        // giving "Save & Close".
        return button()->text().remove(mark);
    }
    // The accelerator is the Alt+letter sequence of the marked letter, in the desktop's own
    // notation.
    if (t == QAccessible::Accelerator) return QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
    return QAccessibleWidget::text(t);
}

QAccessible::State SplitButtonAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.pressed = button()->isDown();
    s.hasPopup = button()->dropDownMenu() != nullptr;
    if (button()->isDefault()) s.defaultButton = true;
    return s;
}

QStringList SplitButtonAccessible::actionNames() const
{
    QStringList names;
    // A disabled button lists only the base class's actions, and doAction then ignores every name,
    // the base ones included.
    if (button()->isEnabled()) {
        names << pressAction();
        if (button()->dropDownMenu()) names << showMenuAction();
    }
    return names + QAccessibleWidget::actionNames();
}

void SplitButtonAccessible::doAction(const QString& actionName)
{
    if (!button()->isEnabled()) return;
    if (actionName == pressAction()) button()->click();
    else if (actionName == showMenuAction()) button()->showDropDown();
    else QAccessibleWidget::doAction(actionName);
}

QStringList SplitButtonAccessible::keyBindingsForAction(const QString& actionName) const
{
    // The binding is only reported to the screen reader; nothing here makes Alt+Down open the
    // menu.
    if (actionName == showMenuAction()) return {QStringLiteral("Alt+Down")};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

} // namespace platform::qt::accessibility
