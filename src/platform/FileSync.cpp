#include "platform/FileSync.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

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

bool CommitWhole(QSaveFile& file, bool written, QString* why)
{
    const auto fail = [&file, why](const QString& reason) {
        if (why)
            *why = reason;
        file.cancelWriting();
        return false;
    };
    if (!file.isOpen())
        return fail(file.errorString());
    // A write the device took into its buffer fails only when the buffer goes to the disk; the
    // save file's own commit() would rename the file even then.
    if (!written)
        return fail(file.error() != QFileDevice::NoError ? file.errorString()
                                                         : QStringLiteral("Not every byte could be written"));
    while (file.error() == QFileDevice::NoError && file.bytesToWrite() > 0) {
        if (!file.flush())
            return fail(file.errorString());
    }
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    // A full disk or a failed write-back shows at the latest here.
    if (::fsync(file.handle()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit()) {
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}

}  // namespace platform
