#pragma once
// Backup files of the address books: a copy of the template database, brought to the current
// schema, keyed with the local database password and holding the rows of one book in one of
// its tables. Only this client reads them back. A backup is written under a temporary name and
// renamed over the chosen file when complete; a restore checks the file first and replaces the
// book in one transaction, so a wrong or broken file never empties the book.
#include <QString>
#include <QStringList>

#include <cstdint>

class CAdoConnection;

namespace books::backup {

// One book: its live table, the table that holds its rows in a backup file, the columns copied
// (UserID never: the receiving table numbers its rows) and which of them are dates.
struct BookSpec {
    QString table;
    QString fileTable;
    QStringList columns;
    QStringList dateColumns;
};

// By book kind (1 personal, 2 car-dealer, 3 car-owner, 5 member, 6 public); null for others.
const BookSpec* SpecOfBook(int book);

inline const QString kDialogTitle = QStringLiteral("选择通讯录备份的文件");
inline const QString kDefaultName = QStringLiteral("Address.bak");
inline const QString kFilter = QStringLiteral("bak备份文件 (*.bak)|*.bak|所有文件 (*.*)|*.*||");
inline const QString kCreateFailed = QStringLiteral("创建备份文件失败，请检查！");
inline const QString kCreateFailed2 = QStringLiteral("创建备份文件失败2，请检查！");
inline const QString kBackupDone = QStringLiteral("备份通讯录成功，信息如下:\r\n文件名:%1\r\n记录数:%2");
inline const QString kRestoreQuestion =
    QStringLiteral("恢复通讯录后，将会覆盖现有的所有通讯录数据，请慎重！\r\n是否继续？");
inline const QString kOpenFailed = QStringLiteral("打开通讯录备份文件错误，请检查！");
inline const QString kNoRows = QStringLiteral("备份文件没有任何记录，无法导入！");
inline const QString kRestoreDone = QStringLiteral("恢复通讯录成功，信息如下:\r\n文件名:%1\r\n记录数:%2");

// The public book of an account confined to one group: that group's row is left out and the
// codes of its subtree lose the group's code, so the subtree becomes the top of the file.
struct Confinement {
    int32_t userId = 0;   // > 0 when confined
    QString code;
};

enum class Status { Done, CopyFailed, OpenFailed, Empty, WriteFailed };
struct Result {
    Status status = Status::WriteFailed;
    int rows = 0;
};

// Writes the book's rows from `live` into a new backup file at `path` (replacing what is
// there only once the new file is whole). CopyFailed: the template could not be copied;
// OpenFailed: the copy could not be opened and upgraded; WriteFailed: the rows could not be
// written (the chosen file is then as it was).
Result WriteBackup(CAdoConnection& live, const BookSpec& book, const QString& path, const QString& password,
                   const QString& templatePath, const Confinement& confinement = {});

// A backup file as a restore opens it: a Jet backup of an earlier client version is first
// copied into a temporary database under `password` (removed with this object); any other
// file is opened as it is. Path() is empty when a Jet file could not be read.
class BackupSource {
public:
    BackupSource(const QString& path, const QString& password);
    ~BackupSource();
    BackupSource(const BackupSource&) = delete;
    BackupSource& operator=(const BackupSource&) = delete;
    QString Path() const { return m_path; }

private:
    QString m_path;
    QString m_temporary;
};

// Replaces the book in `live` with the rows of the file's table (a Jet backup of an earlier
// version included). OpenFailed: the file is
// missing, not a backup under this password, or has no such table; Empty: the table has no
// rows; WriteFailed: the rows could not be written (the book is as it was).
Result RestoreBackup(CAdoConnection& live, const BookSpec& book, const QString& path, const QString& password);

}  // namespace books::backup
