/*
 * Builds and shows the modal critical box for unhandled errors. messageText decodes byte messages
 * as UTF-8 and falls back to Windows-1252, errorBoxText adds a closing period, createErrorBox
 * builds the box and showErrorBox runs it over the active window.
 */
#include "platform/qt/app/error_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringDecoder>

#include "platform/qt/app/application.h"
#include "platform/qt/app/cp1252_text.h"

namespace platform::qt {

QString errorBoxText(const QString& message)
{
    // Example: "File not found" gains a ".", while "Done!" stays as it is, because '!' sorts below
    // '.'.
    if (message.isEmpty() || message.back() <= QLatin1Char('.'))
        return message;
    return message + QLatin1Char('.');
}

QString messageText(const std::string& message)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(QByteArrayView(message.data(), static_cast<qsizetype>(message.size())));
    // Any invalid byte sets the error, so a Windows-1252 text with accented letters is decoded
    // again from scratch.
    if (!utf8.hasError())
        return text;
    return fromCp1252(message);
}

QMessageBox* createErrorBox(const QString& message, QWidget* parent)
{
    auto* box = new QMessageBox(QMessageBox::Critical, applicationTitle(), errorBoxText(message),
                                QMessageBox::Ok, parent);
    // Paths and cells read from files go into the text: never markup.
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    box->button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    return box;
}

void showErrorBox(const QString& message)
{
    QMessageBox* box = createErrorBox(message, QApplication::activeWindow());
    // The box was made with new and is deleted once exec returns.
    box->exec();
    delete box;
}

void showErrorBox(const std::string& message)
{
    showErrorBox(messageText(message));
}

} // namespace platform::qt
