// "?" and "i": a document in the program folder opens through the desktop
// opener; a missing one, or a folder of that name, shows the documentation
// window modally instead.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "fake_xdg_open.h"
#include "platform/qt/controls/hyperlink_field.h"
#include "program_objects_fixture.h"

namespace {

enum class Present { File, Missing, Folder };

struct Case {
    const char* label;
    void (TFFMAIN::*command)();
    const char* document;
    Present present;
};

constexpr Case kCases[] = {
    {"help, document there", &TFFMAIN::BBHelpClick, "velhelp.pdf", Present::File},
    {"help, document missing", &TFFMAIN::BBHelpClick, "velhelp.pdf", Present::Missing},
    {"help, a folder of that name", &TFFMAIN::BBHelpClick, "velhelp.pdf", Present::Folder},
    {"information, document there", &TFFMAIN::BBInformaClick, "velinfo.pdf", Present::File},
    {"information, document missing", &TFFMAIN::BBInformaClick, "velinfo.pdf", Present::Missing},
    {"information, a folder of that name", &TFFMAIN::BBInformaClick, "velinfo.pdf", Present::Folder},
};

class DocumentationCommands : public ProgramObjects {
protected:
    // Runs `command`; reports whether the documentation window came up
    // modally, closing it through its title bar as a person would.
    bool showsDocumentationWindow(void (TFFMAIN::*command)())
    {
        bool shown = false;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (FFINFO->isVisible()) {
                shown = FFINFO->isModal();
                FFINFO->close();
            }
        });
        closer.start();
        (FFMAIN->*command)();
        closer.stop();
        return shown;
    }
};

TEST_F(DocumentationCommands, opensTheDocumentOrShowsTheWindow)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir folder;
        useProgramDir(folder.path());
        const QString path = QDir(folder.path()).filePath(QLatin1String(c.document));
        if (c.present == Present::File) {
            QFile pdf(path);
            ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
            pdf.write("%PDF-1.4\n");
        } else if (c.present == Present::Folder) {
            ASSERT_TRUE(QDir().mkpath(path));
        }
        FakeXdgOpen opener;

        const bool shown = showsDocumentationWindow(c.command);

        if (c.present == Present::File) {
            EXPECT_FALSE(shown);
            const auto calls = opener.waitForCalls(1);
            ASSERT_EQ(calls.size(), 1u);
            // The bare name, with the program folder as working folder.
            EXPECT_EQ(calls[0].arguments, QStringList{QLatin1String(c.document)});
            EXPECT_EQ(calls[0].workingDir, QFileInfo(folder.path()).canonicalFilePath());
        } else {
            EXPECT_TRUE(shown);
            EXPECT_TRUE(opener.settle().empty());
        }
    }
}

// Receives the addresses the desktop is asked to open. The offscreen
// platform of the tests has no desktop services, so the test takes the
// place that the desktop's browser has on a real desktop.
class AddressRecorder : public QObject {
    Q_OBJECT
public:
    AddressRecorder()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~AddressRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    QStringList opened;

public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

// The link opens the documentation's address; the address rule puts
// "http://" in front unless it is there already.
TEST_F(DocumentationCommands, opensTheLinkWithHttpInFrontOnce)
{
    struct LinkCase {
        const char* text;
        const char* opened;  // nullptr: nothing opens
    };
    constexpr LinkCase kLinks[] = {
        {"www.velmaro.example/documentazione", "http://www.velmaro.example/documentazione"},
        {"http://www.velmaro.example/doc", "http://www.velmaro.example/doc"},
        {"  www.velmaro.example  ", "http://www.velmaro.example"},
        {"   ", nullptr},
    };
    platform::qt::HyperlinkField* link = FFINFO->cxHyperLinkEdit4;
    EXPECT_TRUE(link->isReadOnly());
    EXPECT_EQ(link->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link->palette().color(QPalette::Text), QColor(Qt::blue));
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->geometry(), QRect(57, 8, 272, 24));
    EXPECT_FALSE(link->text().trimmed().isEmpty());
    const QString designed = link->text();

    FFINFO->show();
    for (const LinkCase& c : kLinks) {
        SCOPED_TRACE(c.text);
        AddressRecorder browser;
        link->setText(QLatin1String(c.text));
        QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
        QTest::keyClick(link, Qt::Key_Return, Qt::ControlModifier);
        const QStringList once = c.opened ? QStringList{QLatin1String(c.opened)} : QStringList{};
        EXPECT_EQ(browser.opened, once + once);  // the click, then Ctrl+Enter
    }
    FFINFO->close();
    link->setText(designed);
}

} // namespace

#include "documentation_commands_test.moc"
