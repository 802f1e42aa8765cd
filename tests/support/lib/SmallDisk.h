#pragma once
// A real full disk: a small memory-backed file system of its own (tmpfs) mounted on a
// temporary folder while a SmallDisk lives. Every write on it fails with ENOSPC once its room
// is taken, whoever writes (a library's own buffered writes and scratch files too), which the
// tests' disk fault shim cannot reach. Mounting needs the right to mount: where the test runs
// without it, Mounted() is false and Why() tells why.
#include <QString>
#include <QTemporaryDir>

namespace testenv {

class SmallDisk {
public:
    // A disk of `bytes` (rounded up to whole pages) on a folder of its own.
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    QString Why() const { return m_why; }
    QString Path() const { return m_folder.path(); }
    QString FilePath(const QString& name) const { return m_folder.filePath(name); }
    // The bytes still free on it.
    qint64 Free() const;

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_why;
};

}  // namespace testenv

// A test that needs a real full disk is skipped, with the reason, where none can be mounted.
#define SMALL_DISK_OR_SKIP(disk)                                                  \
    do {                                                                          \
        if (!(disk).Mounted())                                                    \
            GTEST_SKIP() << "no small disk: " << (disk).Why().toStdString();      \
    } while (0)
