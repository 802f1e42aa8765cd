/*
 * Carries one update from the first pause to the clean-up. Run() fixes the order: wait for the
 * client process, install, start the program, empty the update folder. The failed names from
 * InstallFiles() become the keep list of EmptyFolder(), so a file that did not get through
 * survives the clean-up. A client that does not end and a file that cannot be installed each give
 * a log line, and the run goes on.
 */
#include "updater/Updater.h"

#include "platform/CodePage.h"
#include "platform/DataFolder.h"
#include "public/SAStatusLog/SAStatusLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace updater {
namespace {

constexpr int kPollMs = 50;
constexpr int kSettleMs = 200;

void LogFailure(const QString& text)
{
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("AppError"));
    log.WriteText(text);
}

// Gives `target` the access and modification times of `source`, to the nanosecond: the
// next update check compares the installed file's time with the server's.
bool CopyFileTimes(const QString& source, const QString& target)
{
    struct stat st;
    if (::stat(QFile::encodeName(source).constData(), &st) != 0)
        return false;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return ::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0) == 0;
}

// Signal 0 delivers nothing and only tests whether the process exists; EPERM means that it exists
// but may not be signalled. To kill(), 0 and negative ids mean groups of processes, so they count
// as not running here.
bool ProcessRuns(int64_t pid)
{
    if (pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

QString ProgramName(const QByteArray& commandLine)
{
    // Four bytes give the default name, five are looked at. first() must not be asked for more
    // bytes than there are, hence the minimum: 80 bytes are cut to 62, 10 stay 10.
    if (commandLine.size() > 4) {
        const QString name = platform::FromAnsi(QByteArrayView(commandLine).first(
            std::min<qsizetype>(commandLine.size(), kProgramNameBytes)));
        if (platform::IsSafeName(name))
            return name;
    }
    return QString::fromUtf16(kDefaultProgram);
}

bool WaitForProcessEnd(int64_t pid, int maxMs)
{
    // The limit is tested between polls, so the wait can run past it: with maxMs 120 the checks
    // come at about 0, 50, 100 and 150 ms, and the last one gives up. With maxMs 0 the process is
    // checked once, without a sleep.
    for (int waited = 0; ProcessRuns(pid); waited += kPollMs) {
        if (waited >= maxMs)
            return false;
        QThread::msleep(kPollMs);
    }
    return true;
}

InstallResult InstallFiles(const QString& updateFolder, const QString& folder)
{
    InstallResult result;
    const QDir source(updateFolder);
    const QFileInfoList entries = source.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // A link is not a downloaded file.
        if (entry.isSymLink() || !platform::IsSafeName(entry.fileName()))
            continue;
        const QString name = entry.fileName();
        const QString target = folder + QLatin1Char('/') + name;
        const QString temporary = folder + QStringLiteral("/.") + name + QStringLiteral(".nuvreth");
        // QFile::copy() does not overwrite, so a leftover temporary file would make the copy fail.
        QFile::remove(temporary);
        const QFileInfo old(target);
        const QFile::Permissions mode = old.exists() ? QFile::permissions(target)
                                                     : (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                                        | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
        // The times are set after the copy, because writing the data gives the file a new
        // modification time. The rename then carries mode and times along.
        bool ok = QFile::copy(entry.filePath(), temporary) && QFile::setPermissions(temporary, mode)
                  && CopyFileTimes(entry.filePath(), temporary);
        // std::rename() replaces an existing target, which QFile::rename() refuses to do.
        ok = ok && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0;
        if (ok) {
            result.installed.append(name);
        } else {
            QFile::remove(temporary);
            result.failed.append(name);
            LogFailure(QStringLiteral("Update: %1 could not be installed; it stays in %2").arg(target, updateFolder));
        }
    }
    return result;
}

void EmptyFolder(const QString& updateFolder, const QStringList& keep)
{
    const QDir dir(updateFolder);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (keep.contains(entry.fileName()))
            continue;
        // A link to a folder is removed as a link, so the folder it points to keeps its contents.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

int Run(const Options& options)
{
    // Cast to unsigned, a negative setting would become a huge pause; it counts as 0 instead.
    QThread::msleep(static_cast<unsigned long>(std::max(options.waitMs, 0)));
    // A file the client still holds could not be replaced safely: wait for it to end.
    if (!WaitForProcessEnd(options.clientPid, std::max(options.clientWaitMs, 0)))
        LogFailure(QStringLiteral("Update: the client (process %1) still runs; installing anyway").arg(options.clientPid));
    const InstallResult result = InstallFiles(options.updateFolder, options.folder);
    QThread::msleep(kSettleMs);
    QProcess::startDetached(options.folder + QLatin1Char('/') + ProgramName(options.commandLine), {}, options.folder);
    EmptyFolder(options.updateFolder, result.failed);
    return 0;
}

}  // namespace updater
