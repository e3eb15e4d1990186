#pragma once
// What a hint (tooltip) shows of its text: its label takes a text that
// looks like markup for rich text, as Qt::mightBeRichText decides.
#include <QString>
#include <QTextDocument>

inline QString shownHint(const QString& tip)
{
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument shown;
    shown.setHtml(tip);
    return shown.toPlainText();
}
