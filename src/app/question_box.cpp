/*
 * Asks a yes/no question in a modal box titled with the application title, showing the text as
 * plain text, with Italian button labels.
 */
#include "app/question_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "platform/qt/app/application.h"

bool AskYesNo(const QString& text)
{
    QMessageBox box(QMessageBox::Question, platform::qt::applicationTitle(), text, QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(QMessageBox::Yes);
    QPushButton* no = box.addButton(QMessageBox::No);
    yes->setText(QString::fromUtf8("Sì"));
    no->setText(QStringLiteral("No"));
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // Escape picks No, so only a click on "Sì" returns true.
    return box.clickedButton() == yes;
}
