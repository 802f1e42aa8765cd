/*
 * Resolves the data folder, gives folders and files owner-only modes, and checks names before they
 * are joined to a folder. AppFolder works the path out on each call but creates and restricts a
 * folder only when it first meets it, or again once it is missing.
 */
#include "platform/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <mutex>

#include <sys/stat.h>

namespace platform {
namespace {

std::mutex g_privateMutex;
// Folders already handled in this process; g_privateMutex must be held to use the set.
QSet<QString>& MadePrivate()
{
    static QSet<QString> folders;
    return folders;
}

}  // namespace

QString AppFolder()
{
    QString folder = qEnvironmentVariable("PRAVLEN_HOME");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share/Pravlen");
    // Stops at one character, so the root "/" survives.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    {
        // Once per folder and process: made when missing, and private either way.
        std::lock_guard lock(g_privateMutex);
        if (MadePrivate().contains(folder) && QFileInfo::exists(folder))
            return folder;
        MadePrivate().insert(folder);
    }
    MakePrivateFolder(folder);
    return folder;
}

bool MakePrivateFolder(const QString& path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
    // mkpath also succeeds for an existing folder, so the mode is set on that one too.
    return ::chmod(QFile::encodeName(path).constData(), S_IRWXU) == 0;
}

bool MakePrivateFile(const QString& path)
{
    return ::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) == 0;
}

QString ExecutableFolder()
{
    // applicationDirPath needs the application object; until that exists the working directory
    // stands in.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

bool IsSafeName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String("."))
        return false;
    // Any ".." is refused, even inside a name such as "a..b".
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
