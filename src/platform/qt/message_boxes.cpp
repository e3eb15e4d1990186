/*
 * Builds modal QMessageBox boxes and runs each with exec(), so the caller waits until the user
 * answers.
 */
#include "platform/qt/message_boxes.h"

#include <QMessageBox>
#include <QPushButton>

#include "platform/qt/application.h"

namespace platform::qt {

void showMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, parent);
    // The caption is set here so the button does not show whatever text Qt gives its standard Ok
    // button.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

bool askConfirmation(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QMessageBox::Yes);
    QPushButton* no = box.addButton(QMessageBox::No);
    yes->setText(QStringLiteral("Yes"));
    no->setText(QStringLiteral("No"));
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // Esc or closing the box answers with the No button, and anything other than the Yes button
    // gives false.
    return box.clickedButton() == yes;
}

} // namespace platform::qt
