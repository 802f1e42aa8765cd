/*
 * Mounts a size-limited tmpfs over a fresh temporary folder, measures its free space and detaches
 * it again; m_mounted is set only after a successful mount and decides whether the destructor
 * unmounts.
 */
#include "lib/SmallDisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/statvfs.h>

namespace testenv {

SmallDisk::SmallDisk(qint64 bytes)
{
    if (!m_folder.isValid()) {
        m_why = m_folder.errorString();
        return;
    }
    const QByteArray target = QFile::encodeName(m_folder.path());
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        m_why = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

// The body runs before m_folder is destroyed, so QTemporaryDir removes the folder with the mount
// already off it.
SmallDisk::~SmallDisk()
{
    // Detached, so that a file a failed test left open does not keep the folder from going.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
}

qint64 SmallDisk::Free() const
{
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(m_folder.path()).constData(), &s) != 0)
        return -1;
    // f_bavail counts blocks of f_frsize bytes: 16 blocks of 4096 give 65536.
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}

}  // namespace testenv
