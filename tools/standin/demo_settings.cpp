// pravlen-demo-settings: points the client's settings file in a data folder at a server.
//   pravlen-demo-settings --home DIR --server HOST:PORT [--addin on|off]
// --addin sets AddinOff, whether the client answers the spreadsheet add-in (the system settings
// do not show that choice). Keeps every other option and the remembered accounts of an existing settings file.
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
    parser.addOption({QStringLiteral("addin"), QStringLiteral("The spreadsheet add-in link: on or off."), QStringLiteral("on|off")});
    parser.process(app);
    QTextStream err(stderr);
    const QString home = parser.value(QStringLiteral("home"));
    const QString server = parser.value(QStringLiteral("server"));
    const QString addin = parser.value(QStringLiteral("addin"));
    if (home.isEmpty() || server.isEmpty() || server.size() > 31
        || !(addin.isEmpty() || addin == QLatin1String("on") || addin == QLatin1String("off"))) {
        err << "usage: pravlen-demo-settings --home DIR --server HOST:PORT [--addin on|off]" << Qt::endl;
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
    if (!addin.isEmpty())
        settings.AddinOff = addin == QLatin1String("off") ? 1 : 0;
    if (!shell::SaveSettingsFile(path, settings, accounts)) {
        err << "cannot write " << path << Qt::endl;
        return 1;
    }
    return 0;
}
