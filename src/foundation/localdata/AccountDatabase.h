#pragma once
// Opening the per-account database: the live file "<corp>_<user>.dat" in the data folder,
// made from the shipped template when it is missing, compacted when the settings ask for it,
// brought to the current schema. A live file that is there but cannot be opened is never
// overwritten: it is moved aside under a new name, the user is told, and a fresh file is
// made from the template.
#include <QString>

#include <cstdint>
#include <functional>

class CAdoConnection;
class CAdoRecordSet;
class QObject;
struct ConnectionSettings;

namespace localdata {

// Whose database and where: the data folder, the template, the enterprise and the account's
// user name.
struct AccountFiles {
    QString folder;
    QString templatePath;
    int32_t corpId = 0;
    QString userName;
};

enum class OpenStatus {
    Opened,        // the live file opened
    Created,       // there was none: made from the template
    Replaced,      // the live file could not be opened: kept aside, a fresh one made
    Failed,        // nothing is open (the user was told)
};

struct OpenResult {
    OpenStatus status = OpenStatus::Failed;
    QString livePath;
    QString keptAside;     // where an unreadable live file went (Replaced)
    bool compacted = false;
    bool heldByAnother = false;   // another program held the file's write lock as it was opened
    bool Ok() const { return status != OpenStatus::Failed; }
};

// Texts the opening shows.
inline const QString kCompactFailedText = QStringLiteral("压缩文件错误，可以继续!");
inline const QString kReopenFailedText = QStringLiteral("系统文件丢失5，请重新安装!");
inline const QString kBadAccountNameText = QStringLiteral("用户名含有不能用于文件名的字符，无法打开本地数据库!");
inline const QString kKeptAsideText =
    QStringLiteral("本地数据库文件无法打开，原文件已保留为:\r\n%1\r\n现在将建立新的本地数据库。");
inline const QString kCannotKeepAsideText =
    QStringLiteral("本地数据库文件无法打开，也无法移走，请检查文件:\r\n%1");

// Compaction (when settings.CompactPending is set; a success clears it and saves the
// settings through `saveSettings`), opening or creating the live file on `connection`,
// binding both record sets to it and the schema upgrade (which, while another program holds the
// file's write lock, only reads; heldByAnother). Prompts go to `promptParent`.
OpenResult OpenAccountDatabase(const AccountFiles& files, CAdoConnection& connection, CAdoRecordSet& recordSetA,
                               CAdoRecordSet& recordSetB, ConnectionSettings& settings,
                               const std::function<bool()>& saveSettings, QObject* promptParent = nullptr);

}  // namespace localdata
