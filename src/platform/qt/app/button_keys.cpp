/*
 * Installs one application-wide event filter that turns an unmodified Return or Enter on a focused
 * button into a click. Check boxes, radio buttons and buttons flagged with kNoEnterProperty are
 * left to normal handling.
 */
#include "platform/qt/app/button_keys.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>

namespace platform::qt {

namespace {

class EnterPressesButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries KeypadModifier, which is masked out; any other modifier, such as
        // Shift or Ctrl, lets the key through untouched.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Check boxes and radio buttons leave Enter to their dialog's default button.
        if (!button || !button->hasFocus() || qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button) ||
            button->property(kNoEnterProperty).toBool())
            return false;
        // The key is consumed even when it repeats or the button is disabled, so holding Enter
        // clicks once and never reaches a default button.
        if (!key->isAutoRepeat() && button->isEnabled()) button->click();
        return true;
    }
};

} // namespace

void installEnterPressesButtons(QObject* application) { application->installEventFilter(new EnterPressesButtons(application)); }

} // namespace platform::qt
