// Qt's own texts follow the desktop's language (the tests run under the
// Italian settings, as users have them); the texts the program sets itself
// stay as they are with Qt's translation installed.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "answer_modal.h"
#include "platform/qt/app/message_boxes.h"
#include "platform/qt/app/qt_translations.h"

using namespace platform::qt;

namespace {

// Fixture for the whole suite: Qt's translation is installed once in SetUpTestSuite, and every
// test then runs with Qt's Italian texts in place.
class QtTranslations : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The locale is checked before the install, because the translation chosen follows the
        // desktop's language, and the expected texts are Italian.
        ASSERT_EQ(QLocale().language(), QLocale::Italian) << "run under LC_ALL=it_IT.UTF-8";
        // The install result is kept in the static flag, so SetUp can fail each test with a clear
        // message when the translation is not on the machine.
        installed = installQtTranslations(*qApp);
    }
    void SetUp() override { ASSERT_TRUE(installed) << "Qt's Italian translation (qt6-translations-l10n) is missing"; }
    static inline bool installed = false;
};

// Strips every ampersand that marks a mnemonic, so "&Salva" compares as "Salva".
QString withoutMnemonic(QString text) { return text.remove(QLatin1Char('&')); }

// Reads the buttons of the first QDialogButtonBox under the dialog; the dialog must have one,
// since the result of findChild is used unchecked.
QStringList buttonTexts(QWidget* dialog)
{
    QStringList texts;
    for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>()->buttons())
        texts << withoutMnemonic(b->text());
    // Sorting makes the comparison independent of the order the platform style gives the buttons.
    texts.sort();
    return texts;
}

} // namespace

TEST_F(QtTranslations, theFilterFilesDialogsSpeakItalian)
{
    // The filter builder's open and save dialogs are Qt's own, not the desktop's.
    struct Case {
        QFileDialog::AcceptMode mode;
        QStringList buttons;
    };
    const Case cases[] = {
        {QFileDialog::AcceptSave, {"Annulla", "Salva"}},
        {QFileDialog::AcceptOpen, {"Annulla", "Apri"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons.join(' ').toStdString());
        QFileDialog dialog(nullptr, QStringLiteral("Save the active filter to file"));
        // Qt's widget dialog is forced; only that dialog has the button box and the named labels
        // inspected below.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilter(QStringLiteral("Filters (*.flt)"));
        dialog.setAcceptMode(c.mode);
        dialog.show();
        EXPECT_EQ(buttonTexts(&dialog).join('|').toStdString(), c.buttons.join('|').toStdString());
        // The labels are looked up by the object names Qt gives them inside its own file dialog.
        const auto label = [&](const char* name) {
            return withoutMnemonic(dialog.findChild<QLabel*>(name)->text()).toStdString();
        };
        EXPECT_EQ(label("lookInLabel"), "Cerca in:");
        EXPECT_EQ(label("fileNameLabel"), "Nome del file:");
        EXPECT_EQ(label("fileTypeLabel"), "File di tipo:");
        // The caption passed to the constructor belongs to the program, so Qt's translation leaves
        // it as given.
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Save the active filter to file") << "the program's caption";
    }
}

TEST_F(QtTranslations, theDeleteBoxStaysInEnglish)
{
    QStringList seen;
    QString title;
    // The handler receives the modal box, records its caption and buttons, then presses Escape to
    // dismiss it.
    answerNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        for (QAbstractButton* b : box->buttons()) seen << b->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // Escape rejects the box, so the confirmation reports false; the question is Italian, but the
    // caption and buttons are expected in English.
    EXPECT_FALSE(askConfirmation(nullptr, QStringLiteral("Confermi cancellazione scadenza ?")));
    seen.sort();
    EXPECT_EQ(title.toStdString(), "Confirm");
    EXPECT_EQ(seen.join('|').toStdString(), "No|Yes");
}
