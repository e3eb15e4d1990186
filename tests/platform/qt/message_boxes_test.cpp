// The confirmation box and the plain message box, answered through their
// real buttons and keys.
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "answer_modal.h"
#include "platform/qt/application.h"
#include "platform/qt/message_boxes.h"

using namespace platform::qt;

namespace {

// Returns the first button whose shown text matches, as a push button; nullptr when no button has
// that text or the match is not a QPushButton.
QPushButton* buttonWithText(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

} // namespace

TEST(ConfirmationBox, looksAsAskedYesIsTheDefault)
{
    // The handler is set up before askConfirmation, which opens the box; it checks the box, then
    // answers with Enter so that the call below can return with the default button's answer.
    answerNextModal([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Confirm"));
        EXPECT_EQ(box->text(), QStringLiteral("Confermi cancellazione scadenza ?"));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        ASSERT_EQ(box->buttons().size(), 2);
        QPushButton* yes = buttonWithText(box, QStringLiteral("Yes"));
        QPushButton* no = buttonWithText(box, QStringLiteral("No"));
        ASSERT_NE(yes, nullptr);
        ASSERT_NE(no, nullptr);
        // Enter presses the default button and Esc the escape button, so these two checks fix
        // which key confirms and which one refuses.
        EXPECT_EQ(box->defaultButton(), yes);
        EXPECT_EQ(box->escapeButton(), no);
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_TRUE(askConfirmation(nullptr, QStringLiteral("Confermi cancellazione scadenza ?")));
}

TEST(ConfirmationBox, onlyYesConfirms)
{
    struct Case {
        const char* how;
        std::function<void(QMessageBox*)> answer;
        bool confirmed;
    };
    // Only the two answers that end on Yes count as confirmation; No, Esc and closing the window
    // all return false.
    const Case cases[] = {
        {"Enter", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, true},
        {"click Yes", [](QMessageBox* b) { QTest::mouseClick(buttonWithText(b, "Yes"), Qt::LeftButton); }, true},
        {"click No", [](QMessageBox* b) { QTest::mouseClick(buttonWithText(b, "No"), Qt::LeftButton); }, false},
        {"Esc", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, false},
        {"close box", [](QMessageBox* b) { b->close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Captures c by reference; this is safe only because the handler runs inside the
        // askConfirmation call on the next line, while c is still alive.
        answerNextModal([&](QWidget* modal) { c.answer(qobject_cast<QMessageBox*>(modal)); });
        EXPECT_EQ(askConfirmation(nullptr, QStringLiteral("?")), c.confirmed);
    }
}

TEST(MessageBox, hasOneOkButtonAndTheApplicationTitle)
{
    // seen shows that the handler really ran; every check sits inside it, so without this flag a
    // showMessage that opened no box would still pass.
    bool seen = false;
    answerNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = true;
        // The title comes from applicationTitle(), not from a fixed text as in the confirmation
        // box.
        EXPECT_EQ(box->windowTitle(), applicationTitle());
        EXPECT_EQ(box->text(), QStringLiteral("Data non valida"));
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons().front()->text(), QStringLiteral("OK"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    showMessage(nullptr, QStringLiteral("Data non valida"));
    EXPECT_TRUE(seen);
}
