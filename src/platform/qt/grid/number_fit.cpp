/*
 * Turns a value into what fits a cell of a given pixel width. A number that fits stays as it is,
 * and one that does not becomes a row of '#' marks. A text that does not fit is cut at the right
 * by Qt's elidedText.
 */
#include "platform/qt/grid/number_fit.h"

#include <algorithm>

namespace platform::qt {

bool numberFits(const QString& number, const QFontMetrics& metrics, int width)
{
    return metrics.horizontalAdvance(number) <= width;
}

QString shownNumber(const QString& number, const QFontMetrics& metrics, int width)
{
    if (numberFits(number, metrics, width)) return number;
    // The mark width is kept at least 1 so the division cannot be by zero. For example, a width of
    // 50 with a 7-pixel '#' gives 7 marks, and a negative width gives none.
    const int mark = std::max(1, metrics.horizontalAdvance(QLatin1Char('#')));
    return QString(std::max(0, width / mark), QLatin1Char('#'));
}

QString shownText(const QString& text, const QFontMetrics& metrics, int width)
{
    if (numberFits(text, metrics, width)) return text;
    return metrics.elidedText(text, Qt::ElideRight, std::max(0, width));
}

} // namespace platform::qt
