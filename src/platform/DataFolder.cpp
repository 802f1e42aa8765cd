#include "platform/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace platform {

QString AppFolder()
{
    QString folder = qEnvironmentVariable("PRAVLEN_HOME");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share/Pravlen");
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    QDir().mkpath(folder);
    return folder;
}

QString ExecutableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

bool IsSafeName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String("."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

std::optional<QString> SafeJoin(const QString& folder, const QString& name)
{
    if (!IsSafeName(name))
        return std::nullopt;
    return folder + QLatin1Char('/') + name;
}

}  // namespace platform
