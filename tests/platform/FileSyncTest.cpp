// The whole-file path every file written over a user's file goes through: a draft beside it,
// flushed to disk before it is renamed over the old file, the folder's entry flushed after
// where asked; on any failure the old file as it was, the draft gone, the cause in the user's
// words.
#include "DiskFault.h"

#include "platform/FileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using testenv::DiskFault;

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The forms, each writing `bytes` over `path`: through a save file, as bytes at once, and as a
// draft a library wrote beside it.
struct Form {
    const char* name;
    bool (*commit)(const QString& path, const QByteArray& bytes, QString* why, platform::FolderEntry entry);
};
const Form kForms[] = {
    {"save file",
     [](const QString& path, const QByteArray& bytes, QString* why, platform::FolderEntry entry) {
         QSaveFile file(path);
         if (!file.open(QIODevice::WriteOnly))
             return false;
         return platform::CommitWhole(file, file.write(bytes) == bytes.size(), why, entry);
     }},
    {"bytes",
     [](const QString& path, const QByteArray& bytes, QString* why, platform::FolderEntry entry) {
         return platform::WriteWhole(path, bytes, why, entry);
     }},
    {"draft",
     [](const QString& path, const QByteArray& bytes, QString* why, platform::FolderEntry entry) {
         const QString draft = path + QStringLiteral(".draft");
         QFile file(draft);
         if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
             return false;
         file.close();
         return platform::CommitWhole(draft, path, why, entry);
     }},
};

}  // namespace

// A refused flush of the new file to disk, the first flush of each form, keeps the old file: a
// file renamed into place before its bytes are on the disk may be empty after a crash.
TEST(FileSync, ARefusedFlushKeepsTheOldFileAndTellsItsCause)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("export.txt"));
    const QByteArray old("old file\r\n");
    const QByteArray fresh = QByteArray("new line\r\n").repeated(5000);
    for (const Form& form : kForms) {
        for (const int error : {EIO, ENOSPC}) {
            SCOPED_TRACE(testing::Message() << form.name << " " << std::strerror(error));
            Put(path, old);
            QString why;
            bool placed = true;
            {
                const DiskFault fault(folder.path(), DiskFault::Call::Sync, 0, error, false);
                placed = form.commit(path, fresh, &why, platform::FolderEntry::Unsynced);
                EXPECT_TRUE(fault.Struck());
            }
            EXPECT_FALSE(placed);
            EXPECT_TRUE(Bytes(path) == old);
            EXPECT_EQ(why, platform::FileErrorCause(error));
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("export.txt")});
        }
        ASSERT_TRUE(form.commit(path, fresh, nullptr, platform::FolderEntry::Unsynced));
        EXPECT_TRUE(Bytes(path) == fresh);
    }
    EXPECT_EQ(platform::FileErrorCause(ENOSPC), QStringLiteral("磁盘已满"));
}

// Where asked, the folder's entry of the file put in place is flushed once, after the file's
// own flush; else never. Counted on the folder that holds it, where the folder itself is the one
// entry flushed.
TEST(FileSync, TheFolderEntryIsFlushedWhereAsked)
{
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    ASSERT_TRUE(QDir(top.path()).mkdir(QStringLiteral("data")));
    const QString path = top.filePath(QStringLiteral("data/Address.bak"));
    for (const Form& form : kForms) {
        for (const auto entry : {platform::FolderEntry::Unsynced, platform::FolderEntry::Synced}) {
            SCOPED_TRACE(testing::Message() << form.name << " " << int(entry));
            const DiskFault count(top.path(), DiskFault::Call::Sync, DiskFault::kNever, EIO, false);
            ASSERT_TRUE(form.commit(path, QByteArray("book"), nullptr, entry));
            EXPECT_EQ(count.Seen(), entry == platform::FolderEntry::Synced ? 1 : 0);
        }
    }
}
