// Toolbar icons at any scale: drawn ones are painted at the device pixels
// of the screen, not blown up from one small bitmap; a theme's icon is used
// only where it can be shown.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/qt/controls/drawn_icon.h"

using namespace platform::qt;

namespace {

bool opaqueBlack(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::black); }
bool clear(const QImage& image, int x, int y) { return image.pixelColor(x, y).alpha() == 0; }

} // namespace

TEST(DrawnIcon, isPaintedAtTheDevicePixelsOfTheScale)
{
    // A black band from the left edge whose right edge falls on a device
    // pixel boundary only when painted at the scale itself: a bitmap made at
    // 24 pixels and enlarged puts it elsewhere.
    struct Case {
        qreal scale;
        qreal bandWidth;  // on the 24 grid
        int lastBlack;    // device pixel column
    };
    constexpr Case cases[] = {{1.0, 13.0, 12}, {2.0, 12.5, 24}, {3.0, 12.0 + 1.0 / 3.0, 36}, {1.5, 12.0 + 2.0 / 3.0, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const QIcon icon = drawnIcon([w = c.bandWidth](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRect(QRectF(0, 0, w, 24));
        });
        const QPixmap pixmap = icon.pixmap(QSize(24, 24), c.scale);
        EXPECT_EQ(pixmap.devicePixelRatio(), c.scale);
        const QImage image = pixmap.toImage();
        ASSERT_EQ(image.width(), qRound(24 * c.scale));
        for (const int y : {0, image.height() / 2, image.height() - 1}) {
            EXPECT_TRUE(opaqueBlack(image, c.lastBlack, y)) << "row " << y;
            EXPECT_TRUE(clear(image, c.lastBlack + 1, y)) << "row " << y;
        }
    }
}

TEST(DrawnIcon, looksFadedWhenDisabled)
{
    const QIcon icon = drawnIcon([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRect(QRectF(0, 0, 24, 24));
    });
    const QImage normal = icon.pixmap(QSize(24, 24), 1.0, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage();
    EXPECT_EQ(normal.pixelColor(12, 12).alpha(), 255);
    EXPECT_LT(disabled.pixelColor(12, 12).alpha(), 128);
}

TEST(ThemeIcon, usesTheThemesIconOnlyWhereItCanBeShown)
{
    // A theme with one icon as PNG and one as SVG alone.
    QTemporaryDir root;
    const QString theme = root.path() + QStringLiteral("/scadtest");
    QDir().mkpath(theme + QStringLiteral("/24x24/actions"));
    QDir().mkpath(theme + QStringLiteral("/scalable/actions"));
    QFile index(theme + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=scadtest\nDirectories=24x24/actions,scalable/actions\n\n"
                "[24x24/actions]\nSize=24\nType=Fixed\n\n"
                "[scalable/actions]\nSize=24\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    index.close();
    QImage red(24, 24, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(theme + QStringLiteral("/24x24/actions/document-print.png")));
    QFile svg(theme + QStringLiteral("/scalable/actions/document-save.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'><rect width='24' height='24' fill='red'/></svg>");
    svg.close();

    const QStringList oldPaths = QIcon::themeSearchPaths();
    const QString oldTheme = QIcon::themeName();
    QIcon::setThemeSearchPaths({root.path()});
    QIcon::setThemeName(QStringLiteral("scadtest"));

    const QIcon fallback = drawnIcon([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::blue);
        p.drawRect(QRectF(0, 0, 24, 24));
    });
    struct Case {
        const char* name;
        bool fromTheme;
    };
    constexpr Case cases[] = {{"document-print", true}, {"no-such-icon", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage shown = themeIcon(QString::fromLatin1(c.name), fallback).pixmap(QSize(24, 24)).toImage();
        EXPECT_EQ(shown.pixelColor(12, 12), c.fromTheme ? QColor(Qt::red) : QColor(Qt::blue));
    }
    // With or without Qt's SVG support, the SVG-only icon shows something.
    const QImage svgOnly = themeIcon(QStringLiteral("document-save"), fallback).pixmap(QSize(24, 24)).toImage();
    EXPECT_GT(svgOnly.pixelColor(12, 12).alpha(), 0);

    QIcon::setThemeName(oldTheme);
    QIcon::setThemeSearchPaths(oldPaths);
}
