/*
 * Turns a legacy face name into an ordered list of families. Qt tries the named face first, then a
 * close installed substitute, then a DejaVu face of the same kind. The lookup in the fallback
 * table ignores case and stops at the first match.
 */
#include "platform/qt/app/fonts.h"

#include <QStringList>

namespace platform::qt {

namespace {

// One row of the table: the legacy face, its preferred substitute, and the style hint that also
// picks the DejaVu last resort.
struct Fallback {
    const char* family;
    const char* firstChoice;
    QFont::StyleHint hint;
};

// Tahoma and MS Sans Serif are narrow sans faces: Liberation Sans comes
// closest in width among the faces the set-up installs.
constexpr Fallback kFallbacks[] = {
    {"MS Sans Serif", "Liberation Sans", QFont::SansSerif},
    {"Tahoma", "Liberation Sans", QFont::SansSerif},
    {"Arial", "Liberation Sans", QFont::SansSerif},
    {"Times New Roman", "Liberation Serif", QFont::Serif},
    {"Courier New", "Liberation Mono", QFont::Monospace},
    {"HE_TERMINAL", "Liberation Mono", QFont::Monospace},
};

} // namespace

QFont desktopFont(const QString& family, int pixelSize, bool bold)
{
    QFont font;
    QStringList families{family};
    // Faces not in the table keep the sans hint, so "Verdana" yields Verdana and then DejaVu Sans.
    QFont::StyleHint hint = QFont::SansSerif;
    for (const Fallback& f : kFallbacks) {
        if (family.compare(QLatin1String(f.family), Qt::CaseInsensitive) == 0) {
            families << QString::fromLatin1(f.firstChoice);
            hint = f.hint;
            break;
        }
    }
    families << (hint == QFont::Monospace ? QStringLiteral("DejaVu Sans Mono")
                 : hint == QFont::Serif   ? QStringLiteral("DejaVu Serif")
                                          : QStringLiteral("DejaVu Sans"));
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace platform::qt
