#include "platform/qt/app/document_launch.h"

#include <QFile>
#include <QProcess>

void ApriDocumento(const std::string& file, const std::string& parameters,
                   const std::string& directory, int showCommand)
{
    (void)parameters;
    (void)showCommand;
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({QFile::decodeName(QByteArray::fromStdString(file))});
    opener.setWorkingDirectory(QFile::decodeName(QByteArray::fromStdString(directory)));
    // The opener and the program it starts outlive this call; their chatter
    // has no reader here.
    opener.setStandardInputFile(QProcess::nullDevice());
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    opener.startDetached();  // a failure to start is not reported
}
