// The error box: its text rule, its caption rule, its look, and errors
// escaping an event handler reaching it.
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "answer_modal.h"
#include "platform/files/error.h"
#include "platform/qt/app/application.h"
#include "platform/qt/app/error_box.h"

using namespace platform::qt;

// A full stop is added only when the last character's code is greater than '.'. Blank, '!', '"'
// and ')' are below it, and '.' itself is not greater. '7' and '/' are above it. An empty message
// stays empty.
TEST(ErrorBoxText, addsAFullStopOnlyAfterACharacterBeyondIt)
{
    struct Case {
        const char* message;
        const char* shown;
    };
    constexpr Case cases[] = {
        {"Bookmark not found", "Bookmark not found."},
        {"Stream write error.", "Stream write error."},
        {"'32/13/2030' is not a valid date", "'32/13/2030' is not a valid date."},
        {"Cannot open file \"/p/Scaddata.dat\"", "Cannot open file \"/p/Scaddata.dat\""},  // '"' < '.'
        {"Ends with a blank ", "Ends with a blank "},
        {"Attenzione!", "Attenzione!"},
        {"List index out of bounds (10)", "List index out of bounds (10)"},  // ')' < '.'
        {"Path ends /", "Path ends /."},                                     // '/' > '.'
        {"Number 7", "Number 7."},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // UTF-8 is used so that accented test messages read correctly.
        EXPECT_EQ(errorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown));
    }
    // Letters beyond ASCII come after "." too.
    EXPECT_EQ(errorBoxText(QStringLiteral("Già")), QStringLiteral("Già."));
}

TEST(ErrorBoxCaption, isTheExecutableNameUpToItsFirstDotCapitalised)
{
    struct Case {
        const char* file;
        const char* title;
    };
    // The name is cut at its first dot, then the first letter is made upper case and the rest
    // lower case: "scad.v2.bin" gives "Scad", and "mY_Prog" gives "My_prog".
    constexpr Case cases[] = {
        {"scadenzario", "Scadenzario"},
        {"SCADENZARIO.EXE", "Scadenzario"},
        {"scad.v2.bin", "Scad"},
        {"mY_Prog", "My_prog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(titleFromExecutableName(QString::fromUtf8(c.file)), QString::fromUtf8(c.title));
    }
}

TEST(ErrorBoxMessage, readsUtf8AndFallsBackToTheRegistersCodePage)
{
    EXPECT_EQ(messageText("Cannot open file \"/home/è\""), QStringLiteral("Cannot open file \"/home/è\""));
    // The lone byte here is not valid UTF-8, so the fallback code page supplies the letter the
    // expected text shows.
    EXPECT_EQ(messageText("'citt\xe0' is not a valid date"), QStringLiteral("'città' is not a valid date"));
}

TEST(ErrorBox, hasTheErrorIconOneOkButtonAndTheApplicationTitle)
{
    // The box is never shown, so it is checked without answering it, and unique_ptr frees it.
    std::unique_ptr<QMessageBox> box(createErrorBox(QStringLiteral("Stream write error")));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->windowTitle(), applicationTitle());
    EXPECT_EQ(box->text(), QStringLiteral("Stream write error."));
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().front()->text(), QStringLiteral("OK"));
    // OK is the default button, so Enter closes the box.
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Ok));
}

TEST(ErrorBox, showsAnErrorEscapingAHandlerAndTheRunGoesOn)
{
    QString shownText;
    QString shownTitle;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    // The callback runs when the next modal box opens, inside its event loop, while the delivery
    // below is blocked. A failed ASSERT there only leaves the callback.
    answerNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        shownTitle = box->windowTitle();
        shownIcon = box->icon();
        QTest::keyClick(box, Qt::Key_Return);
    });
    // The error thrown in the handler is caught and shown in the box, and the delivery answers
    // false.
    const bool handled = deliverShowingErrors([]() -> bool { throw platform::Error("Bookmark not found"); });

    EXPECT_FALSE(handled);
    EXPECT_EQ(shownText, QStringLiteral("Bookmark not found."));
    EXPECT_EQ(shownTitle, applicationTitle());
    EXPECT_EQ(shownIcon, QMessageBox::Critical);
    // Return closed the box, so no modal widget is left open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Without an error the delivery's own answer comes back.
    EXPECT_TRUE(deliverShowingErrors([] { return true; }));
}
