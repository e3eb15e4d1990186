// The documentation window as a person meets it: its layout, its notice,
// the keyboard, and the text typed into it.
#include "ui/documentation/documentation_window.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "platform/qt/controls/panel.h"

namespace {

// Opens the window modally and runs `whileOpen` inside its event loop; the
// window must be closed by `whileOpen`, as a person would close it.
void whileShownModally(TFFINFO& window, const std::function<void()>& whileOpen)
{
    bool ran = false;
    QTimer::singleShot(0, &window, [&] {
        ran = true;
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        whileOpen();
        if (window.isVisible()) {
            ADD_FAILURE() << "the documentation window did not close";
            window.close();
        }
    });
    window.exec();
    EXPECT_TRUE(ran);
}

TEST(TFFINFO, looksAsDesigned)
{
    TFFINFO window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("DOCUMENTAZIONE - INFORMATIVE"));
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(391, 150));
    EXPECT_EQ(window.Panel1->geometry(), QRect(0, 0, 391, 9));
    EXPECT_EQ(window.Panel2->geometry(), QRect(0, 111, 391, 39));
    EXPECT_EQ(window.Panel3->geometry(), QRect(0, 9, 391, 102));
    EXPECT_EQ(window.Memo1->geometry(), QRect(2, 2, 387, 98));
    EXPECT_EQ(window.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(window.Memo1->isReadOnly());
    EXPECT_EQ(window.Memo1->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(window.Memo1->palette().color(QPalette::Base), QColor(0xF2, 0xF0, 0xE3));
    EXPECT_EQ(window.Memo1->palette().color(QPalette::Text), QColor(0x75, 0x75, 0x75));
    // The four lines word for word; the first ends with a blank.
    EXPECT_EQ(window.Memo1->toPlainText(),
              QStringLiteral("La documentazione e le informative relative \n"
                             "alle evoluzioni dell'velmaro sono residenti\n"
                             "nel ns. sito web (causa frequenti\n"
                             "evoluzioni del software)."));

    // With SCAD_SCREENSHOT_DIR set, a picture of the window for the README.
    if (const QString shots = qEnvironmentVariable("SCAD_SCREENSHOT_DIR"); !shots.isEmpty()) {
        EXPECT_TRUE(window.grab().save(QDir(shots).filePath(QStringLiteral("documentation_window.png"))));
    }

    // Resizing keeps the strips and lets the notice fill the rest.
    window.resize(500, 200);
    QApplication::processEvents();
    EXPECT_EQ(window.Panel2->geometry(), QRect(0, 161, 500, 39));
    EXPECT_EQ(window.Memo1->size(), QSize(496, 148));
}

TEST(TFFINFO, keepsTypedTextAndClosesOnlyThroughTheTitleBar)
{
    TFFINFO window;
    const QString notice = window.Memo1->toPlainText();
    whileShownModally(window, [&] {
        EXPECT_EQ(QApplication::focusWidget(), window.Memo1);
        QTest::keyClick(window.Memo1, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(window.Memo1, " Grazie");
        QTest::keyClick(window.Memo1, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(window.isVisible()) << "Esc closed the window";
        window.close();  // the close box
    });
    EXPECT_FALSE(window.isVisible());

    // Shown again in the same run: the typed text is still there.
    whileShownModally(window, [&] {
        EXPECT_EQ(window.Memo1->toPlainText(), notice + QStringLiteral(" Grazie"));
        EXPECT_EQ(QApplication::focusWidget(), window.Memo1);
        window.close();
    });
}

} // namespace
