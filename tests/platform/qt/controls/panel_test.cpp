// Panels: the room their edges and bevels take, and children docked to
// their sides in creation order.
#include <QTest>
#include <gtest/gtest.h>

#include "platform/qt/controls/panel.h"

using namespace platform::qt;

TEST(Panel, clientAreaLiesInsideEveryEdgeAndBevel)
{
    // Each case gives the panel's bevel and border settings and the width the frame takes from
    // every side. The bevel width counts once per bevel that is not None: raised plus lowered at 3
    // gives 6, a border of 1 makes 7, and with no bevels a width of 5 takes nothing.
    struct Case {
        const char* what;
        Bevel outer, inner;
        int bevelWidth, borderWidth;
        bool single;
        int inset;
    };
    constexpr Case cases[] = {
        {"default raised", Bevel::Raised, Bevel::None, 1, 0, false, 1},
        {"raised + sunken, 3 wide", Bevel::Raised, Bevel::Lowered, 3, 0, false, 6},
        {"raised + sunken 3 wide, 1 border", Bevel::Raised, Bevel::Lowered, 3, 1, false, 7},
        {"raised + sunken 2 wide, single edge", Bevel::Raised, Bevel::Lowered, 2, 0, true, 6},
        {"flat outer, sunken inner", Bevel::None, Bevel::Lowered, 1, 0, false, 1},
        {"no bevels", Bevel::None, Bevel::None, 5, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Panel p;
        p.resize(100, 50);
        p.setBevelOuter(c.outer);
        p.setBevelInner(c.inner);
        p.setBevelWidth(c.bevelWidth);
        p.setBorderWidth(c.borderWidth);
        p.setSingleBorder(c.single);
        EXPECT_EQ(p.clientRect(), QRect(c.inset, c.inset, 100 - 2 * c.inset, 50 - 2 * c.inset));
        // A single border adds 2 on every side (two bevels at 2 give 4, yet that case expects 6),
        // and only then does the client origin move by the same 2.
        EXPECT_EQ(p.clientOrigin(), c.single ? QPoint(2, 2) : QPoint(0, 0));
    }
}

TEST(Panel, dockedChildrenTakeTheirStripsInCreationOrder)
{
    Panel p;
    p.setBevelOuter(Bevel::None);
    auto* top = new QWidget(&p);
    top->resize(10, 20);
    setDock(top, Dock::Top);
    auto* right1 = new QWidget(&p);
    right1->resize(30, 10);
    setDock(right1, Dock::Right);
    auto* right2 = new QWidget(&p);
    right2->resize(40, 10);
    setDock(right2, Dock::Right);
    auto* bottom = new QWidget(&p);
    bottom->resize(10, 15);
    setDock(bottom, Dock::Bottom);
    auto* client = new QWidget(&p);
    setDock(client, Dock::Client);
    auto* fixed = new QWidget(&p);
    // With no outer bevel and no border the frame takes no room here, which the expected
    // geometries below rely on.
    p.setBorderWidth(0);
    fixed->setGeometry(5, 6, 7, 8);

    // Strips go in creation order. The top takes 20 across all 300. The first right strip takes 30
    // of the 180 left below it, at x 270, and the second takes 40 at x 230. The bottom takes 15 of
    // the 230 left, and the client gets the rest, 230 by 165 at (0, 20).
    p.resize(300, 200);
    p.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    EXPECT_EQ(top->geometry(), QRect(0, 0, 300, 20));
    EXPECT_EQ(right1->geometry(), QRect(270, 20, 30, 180));
    EXPECT_EQ(right2->geometry(), QRect(230, 20, 40, 180));
    EXPECT_EQ(bottom->geometry(), QRect(0, 185, 230, 15));
    EXPECT_EQ(client->geometry(), QRect(0, 20, 230, 165));
    EXPECT_EQ(fixed->geometry(), QRect(5, 6, 7, 8));

    // A hidden child gives its strip back.
    right1->hide();
    // The resize lays the children out again; with right1 hidden, right2 ends at the right edge,
    // 301 - 40 = 261.
    p.resize(301, 200);
    EXPECT_EQ(right2->geometry(), QRect(261, 20, 40, 180));
}
