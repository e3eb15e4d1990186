// Enter on a focused button presses it, as on the desktop's dialogs.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

#include "platform/qt/app/button_keys.h"

using namespace platform::qt;

// The installed flag keeps a repeated run of this test in the same process from installing the
// Enter handling on the application a second time.
TEST(ButtonKeys, enterPressesTheFocusedButtonUnlessItOptsOut)
{
    static bool installed = false;
    if (!installed) installEnterPressesButtons(qApp);
    installed = true;

    // Each case builds one button under the window it is given, sends it one Enter-type key, and
    // says whether that button's clicked signal must fire.
    struct Case {
        const char* name;
        std::function<QAbstractButton*(QWidget*)> make;
        Qt::Key key;
        bool inDialog;  // beside a default button "OK"
        bool pressed;
    };
    // Return and the keypad's Enter are both tried. Only the two in-dialog cases have a default OK
    // nearby, and the check box case is the one where OK must take the key.
    const Case cases[] = {
        {"tool button in a dialog", [](QWidget* w) { return new QToolButton(w); }, Qt::Key_Return, true, true},
        {"push button outside a dialog", [](QWidget* w) { return new QPushButton("Filtra...", w); }, Qt::Key_Enter, false, true},
        {"button kept from Enter",
         [](QWidget* w) {
             auto* b = new QPushButton("Conferma", w);
             b->setAutoDefault(false);
             // The case opts out in two ways: autoDefault off keeps the push button's own dialog
             // handling away, and the property marks it for installEnterPressesButtons to leave
             // alone.
             b->setProperty(kNoEnterProperty, true);
             return b;
         },
         Qt::Key_Return, false, false},
        {"check box in a dialog", [](QWidget* w) { return new QCheckBox(w); }, Qt::Key_Return, true, false},
    };
    for (const Case& c : cases) {
        QDialog dialog;
        QWidget plain;
        // Both windows are built every round but only one is shown. The cast gives both branches
        // of the conditional the same type.
        QWidget& window = c.inDialog ? static_cast<QWidget&>(dialog) : plain;
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QPushButton("OK", &window);
        other->setDefault(true);
        // OK is the default but not auto-default, so it answers Enter only as the dialog's default
        // and never because it has the focus.
        other->setAutoDefault(false);
        QAbstractButton* button = c.make(&window);
        // Strong focus lets the tool button and the check box take the focus the same way the push
        // buttons do.
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(button);
        layout->addWidget(other);
        window.show();
        // The window must be exposed and active, or setFocus and the key clicks do not land on the
        // button.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        button->setFocus();
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        QSignalSpy defaultClicks(other, &QAbstractButton::clicked);
        // keyClick sends a press and a release to the button itself.
        QTest::keyClick(button, c.key);
        EXPECT_EQ(clicks.count(), c.pressed ? 1 : 0) << c.name;
        // A dialog's default button answers Enter only where the focused
        // control does not take it.
        EXPECT_EQ(defaultClicks.count(), c.inDialog && !c.pressed ? 1 : 0) << c.name;
        // With a modifier, Enter is some other command's.
        QTest::keyClick(button, c.key, Qt::ControlModifier);
        // The count is checked against the same total, so Ctrl with the key must add no click.
        EXPECT_EQ(clicks.count(), c.pressed ? 1 : 0) << c.name;
    }
}
