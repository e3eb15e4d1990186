// The confirmation box and the plain message box, answered through their
// real buttons and keys.
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "answer_modal.h"
#include "platform/qt/app/application.h"
#include "platform/qt/app/error_box.h"
#include "platform/qt/app/message_boxes.h"

using namespace platform::qt;

namespace {

// Buttons are found by caption. The result is nullptr when no button has that caption or the one
// that does is not a QPushButton.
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
    // The callback checks how the box looks, then presses Return, which picks the default Yes, so
    // askConfirmation returns true.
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
        EXPECT_EQ(box->defaultButton(), yes);
        // No is the escape button, so Esc counts as answering No.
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
    // Of the five ways of answering, only Enter and a click on Yes confirm. Closing the box counts
    // as not confirming, the same as Esc.
    const Case cases[] = {
        {"Enter", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, true},
        {"click Yes", [](QMessageBox* b) { QTest::mouseClick(buttonWithText(b, "Yes"), Qt::LeftButton); }, true},
        {"click No", [](QMessageBox* b) { QTest::mouseClick(buttonWithText(b, "No"), Qt::LeftButton); }, false},
        {"Esc", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, false},
        {"close box", [](QMessageBox* b) { b->close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The case is captured by reference. This holds because the callback runs before
        // askConfirmation returns.
        answerNextModal([&](QWidget* modal) { c.answer(qobject_cast<QMessageBox*>(modal)); });
        EXPECT_EQ(askConfirmation(nullptr, QStringLiteral("?")), c.confirmed);
    }
}

TEST(MessageBox, hasOneOkButtonAndTheApplicationTitle)
{
    bool seen = false;
    answerNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->windowTitle(), applicationTitle());
        EXPECT_EQ(box->text(), QStringLiteral("Data non valida"));
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons().front()->text(), QStringLiteral("OK"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    // showMessage returns nothing, so the seen flag is what proves a box appeared at all.
    showMessage(nullptr, QStringLiteral("Data non valida"));
    EXPECT_TRUE(seen);
}

// A cell or a folder name read from disk may look like markup: every box
// shows it as it is, letter for letter, never as formatting that hides the
// rest of the text.
TEST(EveryBox, showsTextFromFilesAsItIs)
{
    // The text holds tags and an unclosed "<!--", which in rich text would hide everything after
    // it. It also holds a line break.
    const QString text = QStringLiteral("'<i>x</i><!--' is not a valid date\nSalvato in \"/home/a/x<b>B</b><!--/\".");
    const struct {
        const char* box;
        std::function<void()> show;
    } boxes[] = {
        {"message", [&] { showMessage(nullptr, text); }},
        {"confirmation", [&] { askConfirmation(nullptr, text); }},
        {"warning", [&] { showWarning(nullptr, QStringLiteral("Load Report"), text); }},
        {"error", [&] { showErrorBox(text); }},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.box);
        bool seen = false;
        answerNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen = true;
            // This is the label QMessageBox names qt_msgbox_label, which holds the box's main
            // text.
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            // startsWith lets a box add text after the message, while the whole given text must
            // still come first unchanged.
            EXPECT_TRUE(label->text().startsWith(text)) << label->text().toStdString();
            // Esc closes every kind of box; for the confirmation box it also answers No.
            QTest::keyClick(box, Qt::Key_Escape);
        });
        b.show();
        EXPECT_TRUE(seen);
    }
}
