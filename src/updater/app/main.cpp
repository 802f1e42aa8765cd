// Nuvreth: installs a downloaded update and starts the client again.
#include "platform/Config.h"
#include "platform/DataFolder.h"
#include "shell/update/UpdateFiles.h"
#include "updater/Updater.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    // The command line as one text, as the client gave it.
    QByteArray commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    QCoreApplication app(argc, argv);
    // The client's data folder.
    QCoreApplication::setApplicationName(QString::fromUtf16(updater::kDefaultProgram));

    updater::Options options;
    options.folder = QCoreApplication::applicationDirPath();
    options.updateFolder = update::UpdateFolder();
    options.commandLine = commandLine;
    options.waitMs = platform::Config::Value(QStringLiteral("UpdaterWaitMs"), 10000).toInt();
    options.clientWaitMs = platform::Config::Value(QStringLiteral("UpdaterClientWaitMs"), 60000).toInt();
    options.clientPid = qEnvironmentVariableIntValue(update::kClientPidVariable);
    updater::Run(options);
    return 0;
}
