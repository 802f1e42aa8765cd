#include "platform/FileSync.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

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

// The device's own kind of error tells a full disk even when the write failed before the
// caller looked (errno is gone by then).
QString FileErrorCause(const QFileDevice& file, int error)
{
    if (file.error() == QFileDevice::ResourceError)
        return FileErrorCause(ENOSPC);
    if (error != 0)
        return FileErrorCause(error);
    // The device keeps the system's text of the error it met (errno is gone by now): the cause
    // is found again by that text.
    for (const int known : {ENOSPC, EDQUOT, EFBIG, EIO, EACCES, EPERM, EROFS, ENOENT, ENOTDIR, EISDIR, ENAMETOOLONG,
                            EMFILE, ENFILE}) {
        if (file.errorString() == QString::fromLocal8Bit(std::strerror(known)))
            return FileErrorCause(known);
    }
    return QStringLiteral("写文件出错（%1）").arg(file.errorString());
}

namespace {

bool Placed(const QString& path, FolderEntry entry)
{
    if (entry == FolderEntry::Synced)
        SyncFolderOf(path);   // the file is in place, whole, either way
    return true;
}

}  // namespace

void CancelWhole(QSaveFile& file)
{
    file.cancelWriting();
    // Committing a cancelled file closes and removes the draft.
    if (file.isOpen())
        file.commit();
}

bool CommitWhole(QSaveFile& file, bool written, QString* why, FolderEntry entry)
{
    errno = 0;
    const auto fail = [&file, why](const QString& reason) {
        if (why)
            *why = reason;
        CancelWhole(file);
        return false;
    };
    if (!file.isOpen())
        return fail(FileErrorCause(file, 0));
    // A write of the caller that took fewer bytes than it was given without an error ran out of
    // room on the disk.
    if (!written)
        return fail(file.error() != QFileDevice::NoError ? FileErrorCause(file, 0) : FileErrorCause(ENOSPC));
    // A write the device took into its buffer fails only when the buffer goes to the disk; the
    // save file's own commit() would rename the file even then.
    while (file.error() == QFileDevice::NoError && file.bytesToWrite() > 0) {
        if (!file.flush())
            return fail(FileErrorCause(file, errno));
    }
    if (file.error() != QFileDevice::NoError)
        return fail(FileErrorCause(file, errno));
    // A full disk or a failed write-back shows at the latest here.
    if (::fsync(file.handle()) != 0)
        return fail(FileErrorCause(errno));
    const QString path = file.fileName();
    errno = 0;
    if (!file.commit()) {
        if (why)
            *why = FileErrorCause(file, errno);
        return false;
    }
    return Placed(path, entry);
}

bool WriteWhole(const QString& path, const QByteArray& bytes, QString* why, FolderEntry entry)
{
    // A draft of its own beside the file (readable by the owner only), not a save file: the save
    // file's commit flushes the file once more, a wait on the disk the draft does not need.
    QTemporaryFile draft(path + QStringLiteral(".XXXXXX"));
    errno = 0;
    if (!draft.open()) {
        if (why)
            *why = FileErrorCause(draft, errno);
        return false;
    }
    errno = 0;
    const bool written = draft.write(bytes) == bytes.size() && draft.flush();
    const int error = errno;
    draft.close();
    if (!written || draft.error() != QFileDevice::NoError) {
        // A write that took fewer bytes without an error ran out of room.
        if (why)
            *why = draft.error() != QFileDevice::NoError || error != 0 ? FileErrorCause(draft, error) : FileErrorCause(ENOSPC);
        return false;
    }
    draft.setAutoRemove(false);   // from here the draft is put in place or removed by CommitWhole
    return CommitWhole(draft.fileName(), path, why, entry);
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
