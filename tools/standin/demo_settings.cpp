// pravlen-demo-settings: points the client's settings file in a data folder at a server.
//   pravlen-demo-settings --home DIR --server HOST:PORT
// Keeps every other option and the remembered accounts of an existing settings file.
#include "shell/SettingsFile.h"
#include "shell/WideField.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes PravlenW.dat for the demo run."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("home"), QStringLiteral("The client's data folder."), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("server"), QStringLiteral("Server text, host:port."), QStringLiteral("server")});
    parser.process(app);
    QTextStream err(stderr);
    const QString home = parser.value(QStringLiteral("home"));
    const QString server = parser.value(QStringLiteral("server"));
    if (home.isEmpty() || server.isEmpty() || server.size() > 31) {
        err << "usage: pravlen-demo-settings --home DIR --server HOST:PORT" << Qt::endl;
        return 2;
    }
    if (!QDir().mkpath(home)) {
        err << "cannot make " << home << Qt::endl;
        return 1;
    }
    const QString path = QDir(home).filePath(QString::fromUtf16(shell::kSettingsFileName));
    ConnectionSettings settings;
    AccountList accounts;
    shell::LoadSettingsFile(path, settings, accounts);
    shell::SetWide(settings.Server, server);
    settings.UseProxy = 0;
    settings.UseGateway = 0;
    if (!shell::SaveSettingsFile(path, settings, accounts)) {
        err << "cannot write " << path << Qt::endl;
        return 1;
    }
    return 0;
}
