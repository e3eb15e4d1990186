// The real program under a window manager: the restored main window and the
// entry dialog sit with their frames, title bar included, in the middle of
// the desktop. With SCAD_SCREENSHOT_DIR set, the desktop is kept as a picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

#include "virtual_desktop.h"

namespace {

struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
};

int number(const QByteArray& text, const char* label)
{
    const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
    return re.match(QString::fromLatin1(text)).captured(1).toInt();
}

// An X property as xprop prints it, once the window manager has set it
// (it does so a moment after it starts or maps a window); empty after 5 s.
QByteArray propertyOnceSet(const VirtualDesktop& desktop, const QStringList& xpropArgs)
{
    QByteArray text;
    for (int i = 0; i < 50 && !text.contains('='); ++i) {
        text = desktop.run("xprop", xpropArgs);
        if (!text.contains('=')) QThread::msleep(100);
    }
    return text;
}

// The window's frame: its client area from xwininfo, grown by the frame
// extents the window manager announces.
std::optional<Frame> frameOf(const VirtualDesktop& desktop, const QString& id)
{
    const QByteArray info = desktop.run("xwininfo", {"-id", id});
    const QByteArray extents = propertyOnceSet(desktop, {"-id", id, "_NET_FRAME_EXTENTS"});
    const QStringList e = QString::fromLatin1(extents.mid(extents.indexOf('=') + 1)).split(',');
    if (e.size() != 4) return std::nullopt;
    const int left = e[0].trimmed().toInt(), right = e[1].trimmed().toInt();
    const int top = e[2].trimmed().toInt(), bottom = e[3].trimmed().toInt();
    Frame f;
    f.x = number(info, "Absolute upper-left X") - left;
    f.y = number(info, "Absolute upper-left Y") - top;
    f.width = number(info, "Width") + left + right;
    f.height = number(info, "Height") + top + bottom;
    return f;
}

TEST(WindowCentring, centresTheFrameOnTheDesktop)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString exe = folder.filePath("scadenzario");
    ASSERT_TRUE(QFile::copy(QStringLiteral(SCAD_EXE), exe));
    VirtualDesktop desktop;
    ASSERT_TRUE(desktop.start()) << "no virtual display (Xvfb, openbox, xdotool, xprop)";
    ASSERT_FALSE(findTool("xwininfo").isEmpty());
    // The work area of the root window: x, y, width, height.
    const QByteArray area = propertyOnceSet(desktop, {"-root", "_NET_WORKAREA"});
    const QStringList a = QString::fromLatin1(area.mid(area.indexOf('=') + 1)).split(',');
    ASSERT_GE(a.size(), 4) << area.toStdString();
    const double centreX = a[0].toInt() + a[2].toInt() / 2.0;
    const double centreY = a[1].toInt() + a[3].toInt() / 2.0;

    QProcess program;
    program.setProcessEnvironment(desktop.environment());
    program.start(exe, {});
    ASSERT_TRUE(program.waitForStarted(10000));

    struct Case {
        const char* window;  // its title
        bool restore;        // it starts maximized: restored first
        QStringList keys;    // what opens it
    };
    const Case cases[] = {
        {"^Scadenzario$", true, {}},
        // The focus starts on "Inserisci".
        {"^INSERIMENTO/MODIFICA SCADENZA$", false, {"space"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        if (!c.keys.isEmpty()) desktop.xdotool(QStringList{"key", "--delay", "100"} + c.keys);
        const QByteArray id =
            desktop.run("xdotool", {"search", "--sync", "--onlyvisible", "--name", c.window}).split('\n').value(0);
        ASSERT_FALSE(id.isEmpty()) << "the window did not appear";
        desktop.run("xdotool", {"windowactivate", "--sync", QString::fromLatin1(id)});
        QThread::msleep(500);
        if (c.restore) {
            // The title bar's restore button: the middle one of the three at its right end.
            const std::optional<Frame> maximized = frameOf(desktop, QString::fromLatin1(id));
            ASSERT_TRUE(maximized.has_value());
            const int x = maximized->x + maximized->width - 27, y = maximized->y + 9;
            desktop.xdotool({"mousemove", QString::number(x), QString::number(y), "click", "1"});
            QThread::msleep(800);
            ASSERT_FALSE(desktop.run("xprop", {"-id", QString::fromLatin1(id), "_NET_WM_STATE"}).contains("MAXIMIZED"))
                << "the window was not restored";
        }
        QThread::msleep(500);  // the frame arrives and the window settles
        const std::optional<Frame> f = frameOf(desktop, QString::fromLatin1(id));
        ASSERT_TRUE(f.has_value());
        EXPECT_GT(f->height, 0);
        EXPECT_NEAR(f->x + f->width / 2.0, centreX, 1.0) << "frame x " << f->x << " width " << f->width;
        EXPECT_NEAR(f->y + f->height / 2.0, centreY, 1.0) << "frame y " << f->y << " height " << f->height;
        const QByteArray keep = qgetenv("SCAD_SCREENSHOT_DIR");
        if (!keep.isEmpty() && !findTool("import").isEmpty()) {
            const QString name = QStringLiteral("centred_%1.png").arg(&c - cases);
            desktop.run("import", {"-window", "root", QDir(QString::fromLocal8Bit(keep)).filePath(name)});
        }
    }
    program.kill();
    program.waitForFinished(5000);
}

} // namespace
