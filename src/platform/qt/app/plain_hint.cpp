#include "platform/qt/app/plain_hint.h"

#include <QTextDocument>

namespace platform::qt {

QString plainHint(const QString& text)
{
    // The hint's label decides as Qt::mightBeRichText does; ordinary text keeps its look.
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace platform::qt
