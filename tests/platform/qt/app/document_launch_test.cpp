// The document launch hands the bare file name and the program folder to
// the desktop opener and returns without waiting or reporting.
#include "platform/qt/app/document_launch.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "fake_xdg_open.h"

namespace {

std::string withSlash(const QString& dir)
{
    return QFile::encodeName(dir).toStdString() + "/";
}

TEST(DocumentLaunch, handsTheBareNameAndTheFolderToTheOpener)
{
    struct Case {
        const char* label;
        QString subfolder;  // below a fresh temporary folder
    };
    // The deep folder is well past 128 characters: it must arrive whole.
    QString deep;
    for (int i = 0; i < 12; ++i)
        deep += QStringLiteral("cartella_numero_%1/").arg(i);
    const Case cases[] = {
        {"plain folder", QStringLiteral("prog")},
        {"blank and accented letter", QStringLiteral("Documenti di Nicolò/scadenzario")},
        {"folder deeper than 128 characters", deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeXdgOpen opener;
        QTemporaryDir root;
        const QString folder = QDir(root.path()).filePath(c.subfolder);
        ASSERT_TRUE(QDir().mkpath(folder));
        const std::string directory = withSlash(QDir::cleanPath(folder));
        if (c.subfolder == deep) {
            ASSERT_GT(directory.size(), 128u);
        }

        ApriDocumento("ScadLst.html", "", directory, 5);

        const auto calls = opener.waitForCalls(1);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].arguments, QStringList{QStringLiteral("ScadLst.html")});
        EXPECT_EQ(calls[0].workingDir, QFileInfo(folder).canonicalFilePath());
    }
}

TEST(DocumentLaunch, reportsNothingWhenTheDesktopCannotOpen)
{
    QTemporaryDir root;
    const QByteArray savedPath = qgetenv("PATH");
    {
        // No opener on the desktop at all.
        QTemporaryDir emptyBin;
        qputenv("PATH", QFile::encodeName(emptyBin.path()));
        EXPECT_NO_THROW(ApriDocumento("velhelp.pdf", "", withSlash(root.path()), 5));
        qputenv("PATH", savedPath);
    }
    {
        // The working folder is gone: the opener cannot even start there.
        FakeXdgOpen opener;
        EXPECT_NO_THROW(ApriDocumento("velhelp.pdf", "", withSlash(root.path()) + "gone/", 5));
        EXPECT_TRUE(opener.settle().empty());
    }
}

} // namespace
