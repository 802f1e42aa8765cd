#include "platform/FileSync.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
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

QString FileErrorCause(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘已满");
    case EFBIG:
        return QStringLiteral("文件太大，磁盘不能存放");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入该文件的权限");
    case EROFS:
        return QStringLiteral("磁盘为只读，不能写入");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在");
    case EISDIR:
        return QStringLiteral("同名的文件夹已存在");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件太多");
    case EIO:
        return QStringLiteral("读写磁盘出错");
    default:
        return QStringLiteral("写文件出错（%1）").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

namespace {

// The cause of a failed step of `file` whose call left `error` in errno: the device's own kind
// of error where it tells a full disk (a write that failed before the caller looked), else the
// system's error.
QString CauseOf(const QFileDevice& file, int error)
{
    if (file.error() == QFileDevice::ResourceError)
        return FileErrorCause(ENOSPC);
    if (error != 0)
        return FileErrorCause(error);
    return QStringLiteral("写文件出错（%1）").arg(file.errorString());
}

bool Placed(const QString& path, FolderEntry entry)
{
    if (entry == FolderEntry::Synced)
        SyncFolderOf(path);   // the file is in place, whole, either way
    return true;
}

}  // namespace

bool CommitWhole(QSaveFile& file, bool written, QString* why, FolderEntry entry)
{
    errno = 0;
    const auto fail = [&file, why](const QString& reason) {
        if (why)
            *why = reason;
        // Committing a cancelled file closes and removes the draft now, not when the file
        // object goes: the disk it filled is free as soon as the user is told.
        file.cancelWriting();
        if (file.isOpen())
            file.commit();
        return false;
    };
    if (!file.isOpen())
        return fail(CauseOf(file, 0));
    // A write the device took into its buffer fails only when the buffer goes to the disk; the
    // save file's own commit() would rename the file even then.
    if (!written)
        return fail(file.error() != QFileDevice::NoError ? CauseOf(file, 0)
                                                         : QStringLiteral("写文件出错（不是每个字节都已写入）"));
    while (file.error() == QFileDevice::NoError && file.bytesToWrite() > 0) {
        if (!file.flush())
            return fail(CauseOf(file, errno));
    }
    if (file.error() != QFileDevice::NoError)
        return fail(CauseOf(file, errno));
    // A full disk or a failed write-back shows at the latest here.
    if (::fsync(file.handle()) != 0)
        return fail(FileErrorCause(errno));
    const QString path = file.fileName();
    errno = 0;
    if (!file.commit()) {
        if (why)
            *why = CauseOf(file, errno);
        return false;
    }
    return Placed(path, entry);
}

bool CommitWhole(const QString& draft, const QString& path, QString* why, FolderEntry entry)
{
    const QByteArray from = QFile::encodeName(draft);
    if (!SyncToDisk(draft)
        || std::rename(from.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(from.constData());
        if (why)
            *why = FileErrorCause(error);
        return false;
    }
    return Placed(path, entry);
}

}  // namespace platform
