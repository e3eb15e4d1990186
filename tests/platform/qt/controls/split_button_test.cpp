// The split button: its main part clicks, only its arrow strip and the
// Alt/Shift arrow keys open the menu, below the button and centred on it.
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/qt/controls/split_button.h"

using platform::qt::SplitButton;

namespace {

// The window is the parent of the button and the menu, so destroying it at the end of a test
// deletes both.
struct Fixture {
    QWidget window;
    SplitButton* button = new SplitButton(QStringLiteral("Stampa"), &window);
    QMenu* menu = new QMenu(&window);

    Fixture()
    {
        menu->addAction(QStringLiteral("Stampa TOTALE"));
        menu->addAction(QStringLiteral("Stampa HTML (selezione)"));
        button->setDropDownMenu(menu);
        button->setGeometry(10, 10, 121, 33);
        window.setGeometry(200, 150, 300, 200);  // room for the menu on every side
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The menu is hidden before the window and its children go, so no open popup is left behind.
    ~Fixture() { menu->hide(); }
};

} // namespace

TEST(SplitButton, mainPartClicksWithoutOpeningTheMenu)
{
    Fixture f;
    QSignalSpy clicked(f.button, &QPushButton::clicked);
    // The button is 121 wide, so 121 - kArrowWidth - 1 is the last pixel of the main part, just
    // left of the arrow strip.
    for (const int x : {2, 60, 121 - SplitButton::kArrowWidth - 1}) {
        SCOPED_TRACE(x);
        QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(x, 16));
        EXPECT_FALSE(f.menu->isVisible());
    }
    EXPECT_EQ(clicked.count(), 3);
}

TEST(SplitButton, arrowStripOpensTheMenuBelowTheButtonCentred)
{
    Fixture f;
    QSignalSpy clicked(f.button, &QPushButton::clicked);
    // These are the first and the last pixels of the arrow strip; the button's last column is 120.
    for (const int x : {121 - SplitButton::kArrowWidth, 120}) {
        SCOPED_TRACE(x);
        QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(x, 16));
        ASSERT_TRUE(f.menu->isVisible());
        const QPoint buttonBottomCentre = f.button->mapToGlobal(QPoint(f.button->width() / 2, f.button->height()));
        EXPECT_EQ(f.menu->pos().y(), buttonBottomCentre.y());
        // A one-pixel tolerance allows for the halving of odd widths in both the button and the
        // menu.
        EXPECT_NEAR(f.menu->pos().x() + f.menu->width() / 2, buttonBottomCentre.x(), 1);
        f.menu->hide();
    }
    // A click on the arrow strip only opens the menu and never emits clicked.
    EXPECT_EQ(clicked.count(), 0);
}

TEST(SplitButton, altOrShiftWithAnArrowKeyOpensTheMenu)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    };
    const Case cases[] = {
        {Qt::Key_Down, Qt::AltModifier, true},  {Qt::Key_Up, Qt::AltModifier, true},
        {Qt::Key_Down, Qt::ShiftModifier, true}, {Qt::Key_Up, Qt::ShiftModifier, true},
        {Qt::Key_Down, Qt::NoModifier, false},  {Qt::Key_Up, Qt::ControlModifier, false},
    };
    Fixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.modifiers.toInt());
        f.button->setFocus();
        QTest::keyClick(f.button, c.key, c.modifiers);
        EXPECT_EQ(f.menu->isVisible(), c.opens);
        // Each case starts with the menu closed, so a case that must not open it is not fooled by
        // the one before.
        f.menu->hide();
    }
}

// Opened from the keyboard the first command is the current one, so Enter
// runs it at once; opened with the mouse none is, as menus are.
TEST(SplitButton, openedFromTheKeyboardEnterRunsTheFirstCommand)
{
    Fixture f;
    QSignalSpy triggered(f.menu, &QMenu::triggered);
    QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(120, 16));
    ASSERT_TRUE(f.menu->isVisible());
    // Opened by the mouse, no action is current yet.
    EXPECT_EQ(f.menu->activeAction(), nullptr);
    f.menu->hide();

    f.button->setFocus();
    QTest::keyClick(f.button, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(f.menu->isVisible());
    EXPECT_EQ(f.menu->activeAction(), f.menu->actions().first());
    // Return on the menu triggers its current action, the first one, and closes the menu.
    QTest::keyClick(f.menu, Qt::Key_Return);
    ASSERT_EQ(triggered.count(), 1);
    EXPECT_EQ(triggered.first().first().value<QAction*>()->text(), QStringLiteral("Stampa TOTALE"));
    EXPECT_FALSE(f.menu->isVisible());
}
