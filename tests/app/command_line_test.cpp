// The command line of the real program, with no display at all: the usage
// text, and the one-line refusal of what it does not know, come before the
// application object, so a terminal without a desktop gets them too and the
// register's folder is left alone.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out, err;
    QStringList files;  // of the program's folder, besides the program
};

Outcome runWithoutDisplay(const QStringList& args)
{
    QTemporaryDir folder;
    const QString exe = folder.filePath("scadenzario");
    QFile::copy(QStringLiteral(SCAD_EXE), exe);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("XDG_DATA_HOME", folder.filePath("data"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, args);
    Outcome o;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
        return o;
    }
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128 + p.exitCode();
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    o.files = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    o.files.removeAll(QStringLiteral("scadenzario"));
    return o;
}

TEST(CommandLine, HelpPrintsTheItalianUsageOnStandardOutput)
{
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const Outcome o = runWithoutDisplay({QString::fromLatin1(option)});
        EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
        EXPECT_TRUE(o.out.startsWith(QStringLiteral("Uso: scadenzario [OPZIONE...]\n"))) << o.out.toStdString();
        for (const char* listed : {"-h, --help", "--version", "--promemoria", "--giorni N", "--esporta FILE",
                                   "--filtro-promemoria AAAA-MM-GG", "--importa PERCORSO...", "--senza-finestra",
                                   "--partita-iva ID"})
            EXPECT_TRUE(o.out.contains(QString::fromLatin1(listed))) << listed;
        EXPECT_TRUE(o.err.isEmpty()) << o.err.toStdString();
        EXPECT_TRUE(o.files.isEmpty()) << o.files.join(' ').toStdString();
    }
}

TEST(CommandLine, WhatItDoesNotKnowIsOneLineOnStandardErrorAndExitTwo)
{
    struct Case {
        QStringList args;
        const char* says;
    };
    const Case cases[] = {
        {{"--aiuto"}, "scadenzario: opzione sconosciuta \"--aiuto\" (scadenzario --help elenca le opzioni)\n"},
        {{"-x"}, "scadenzario: opzione sconosciuta \"-x\""},
        {{"registro.dat"}, "scadenzario: argomento inatteso \"registro.dat\""},
        {{"--esporta"}, "scadenzario: --esporta vuole FILE"},
        {{"--partita-iva"}, "scadenzario: --partita-iva vuole ID"},
        // The menu's entry gives --importa no file when started from the menu:
        // only a run without a window needs one.
        {{"--importa", "--senza-finestra"}, "scadenzario: --importa vuole uno o più file"},
        {{"--senza-finestra"}, "scadenzario: --senza-finestra vale solo con --importa"},
        {{"--promemoria", "--sconosciuta"}, "scadenzario: opzione sconosciuta \"--sconosciuta\""},
        {{"--help=si"}, "scadenzario: --help non vuole un valore"},
        {{"-platform"}, "scadenzario: -platform vuole un valore"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome o = runWithoutDisplay(c.args);
        EXPECT_EQ(o.exitCode, 2) << o.err.toStdString();
        EXPECT_TRUE(o.err.startsWith(QString::fromUtf8(c.says))) << o.err.toStdString();
        EXPECT_EQ(o.err.count('\n'), 1) << o.err.toStdString();
        EXPECT_TRUE(o.out.isEmpty()) << o.out.toStdString();
        EXPECT_TRUE(o.files.isEmpty()) << o.files.join(' ').toStdString();
    }
}

TEST(CommandLine, QtsOwnOptionsPassOn)
{
    // Taken with their values, so that the option after them is still read.
    for (const QStringList& args : {QStringList{"-style", "fusion", "--version"}, {"--platform=offscreen", "--version"},
                                    {"-reverse", "--version"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome o = runWithoutDisplay(args);
        EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
        EXPECT_TRUE(o.out.startsWith(QStringLiteral("Scadenzario "))) << o.out.toStdString();
    }
}

} // namespace
