// The hyperlink field: what address a text opens, and that a single click
// released inside it or Ctrl+Enter opens it, through the desktop's URL
// handling (intercepted here where the browser would start).
#include <QDesktopServices>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "platform/qt/controls/hyperlink_field.h"

using platform::qt::HyperlinkField;

namespace {

// Registers itself as the handler for http URLs, so opening one calls the open slot instead of
// starting a browser. It unregisters on destruction. Only http is caught.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // The slot is found by its name string, which needs Q_OBJECT and the moc include at the end of
    // the file.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

} // namespace

TEST(HyperlinkField, addressIsTheTrimmedTextWithHttpInFront)
{
    struct Case {
        const char* text;
        const char* address;
    };
    constexpr Case cases[] = {
        {"www.velmaro.example", "http://www.velmaro.example"},
        {"  www.velmaro.example ", "http://www.velmaro.example"},
        {"http://www.velmaro.example/doc", "http://www.velmaro.example/doc"},
        {"   ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HyperlinkField::linkAddress(QString::fromUtf8(c.text)), QString::fromUtf8(c.address));
    }
}

TEST(HyperlinkField, singleClickOrCtrlEnterOpensTheAddress)
{
    UrlCatcher catcher;
    QWidget window;
    auto* field = new HyperlinkField(&window);
    // The geometry puts the point (20,14) inside the field and (250,14) beyond its 184-pixel
    // width.
    field->setGeometry(10, 10, 184, 28);
    field->setText(QStringLiteral("www.velmaro.example"));
    window.show();
    // The window must be exposed before the mouse events reach the field.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, 14));
    EXPECT_EQ(catcher.opened, QStringList{"http://www.velmaro.example"});

    // Pressed inside, released outside: no click.
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(20, 14));
    // A release outside the field does not count as a click.
    QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(250, 14));
    // The right button opens nothing either.
    QTest::mouseClick(field, Qt::RightButton, {}, QPoint(20, 14));
    // Only the first left click opened the address.
    EXPECT_EQ(catcher.opened.size(), 1);

    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Return);  // Enter alone opens nothing
    // Only Ctrl+Enter opened; plain Enter did not.
    EXPECT_EQ(catcher.opened.size(), 2);

    field->setText(QStringLiteral("  "));
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, 14));
    // Blank text gives an empty address, so a click opens nothing.
    EXPECT_EQ(catcher.opened.size(), 2);
}

TEST(HyperlinkField, looksLikeALinkIsReadOnlyAndNoTabStop)
{
    HyperlinkField field;
    QFont f = field.font();
    f.setPixelSize(16);
    f.setUnderline(false);
    // The owner's font sets the size, but the underline the link look needs stays on.
    field.setFont(f);  // the owner's font keeps the link look
    EXPECT_TRUE(field.font().underline());
    EXPECT_EQ(field.font().pixelSize(), 16);
    EXPECT_EQ(field.palette().color(QPalette::Text), QColor(Qt::blue));
    // The base colour matches the button colour, so the field shows no edit-box background.
    EXPECT_EQ(field.palette().color(QPalette::Base), field.palette().color(QPalette::Button));
    EXPECT_EQ(field.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(field.isReadOnly());
    EXPECT_FALSE(field.hasFrame());
    // The field can still take focus by mouse, but not by Tab.
    EXPECT_FALSE(field.focusPolicy() & Qt::TabFocus);
}

#include "hyperlink_field_test.moc"
