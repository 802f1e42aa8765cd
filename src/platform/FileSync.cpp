#include "platform/FileSync.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool SyncToDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const int why = errno;
    // A file system that writes at the close (a network folder) reports a failed write there.
    const bool closed = ::close(fd) == 0;
    if (!synced)
        errno = why;
    return synced && closed;
}

bool SyncFolderOf(const QString& file)
{
    return SyncToDisk(QFileInfo(file).absolutePath());
}

}  // namespace platform
