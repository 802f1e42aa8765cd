#pragma once
// Text files of the customer books: the fields offered for each book, the import of a
// car-dealer text file into a group and the export of a group's contacts. Files are written in
// the ANSI code page and read as platform/TextFile.h decodes them, one record a line read whole at any length, fields separated by ",", no
// header line and no quoting. Every value reaches the database bound.
#include <QList>
#include <QString>

#include <functional>
#include <vector>

class CAdoConnection;
struct CAddressRecord;
struct _PAddress;
namespace transfer {
class ExportTextFile;
}

namespace custbook {

// Which book a text dialog serves.
enum class TextBook { Dealer, CarOwner, Member };

struct TextField {
    int id;                 // the field list row's item value
    const char16_t* title;
    const char* column;
    int limit;              // characters kept on import; 0 for a date
};
// The fields in list order.
const std::vector<TextField>& TextFields(TextBook book);
QString TextTable(TextBook book);
// The personal-contact fields of the address text dialog: eight with the company (into the
// book), else seven.
const std::vector<TextField>& AddressTextFields(bool eightFields);
// The column of the caller's list that a field id of the address text dialog exports (-1: none).
int AddressExportColumn(bool eightFields, int id);

inline const QString kImportDoneText =
    QStringLiteral("导入发送列表成功，具体如下：\n导入文件类型:TXT\n导入记录数:%1\n文件总行数:%2\n导入文件名:%3");
inline const QString kImportDoneCaption = QStringLiteral("导入成功");
inline const QString kImportNoFieldText = QStringLiteral("你必须从左边的字段列表中选择一个或多个导入字段。");
inline const QString kImportNoFileText = QStringLiteral("你必须输入导入的文件名。");
inline const QString kOpenFailedText = QStringLiteral("打开文件:%1\n产生错误!");
inline const QString kProgressText = QStringLiteral("现正处理->%1");
// An import stopped because what it read could not be stored.
inline const QString kStoreFailedText = QStringLiteral("导入的号码未能保存到数据库，导入已停止。\r\n错误原因：%1");
// The import's window shows its progress (and lets its events run) at every multiple of this
// count; the import commits what it has stored before each of them.
constexpr int kProgressStep = 256;

// What the duplicate warning answered: ask again for later duplicates, let the row in.
struct DuplicateAnswer {
    bool askAgain = true;
    bool allow = false;
};

struct TextImportSettings {
    QString path;
    QList<int> ids;          // the ticked field ids, top to bottom: the file's columns
    QString groupCode;       // the group the page shows (empty: the root)
    bool checkDuplicates = false;
    // Asked with "name,mobile" for a duplicate while the user still wants to be asked.
    std::function<DuplicateAnswer(const QString&)> askDuplicate;
    // Told the number of lines read before the current one.
    std::function<void(int)> progress;
};

struct TextImportResult {
    bool opened = false;
    int imported = 0;        // the records stored (committed) or handed on
    int lines = 0;
    QString storeError;      // set when what was read could not be committed: the import stopped
};

// Imports a car-dealer text file into the group, in one transaction: a line whose name,
// telephone and mobile are empty is skipped (but counted); a nameless contact is named "IP"
// and the number imported before it; a mobile already in the group is a duplicate.
TextImportResult ImportDealerText(CAdoConnection& db, const TextImportSettings& settings);
// The same for the car-owner book; `store` receives each car to insert and says whether it
// was stored.
TextImportResult ImportCarOwnerText(CAdoConnection& db, const TextImportSettings& settings,
                                    const std::function<bool(const CAddressRecord&)>& store);
// A text file of personal contacts (the fields of AddressTextFields): with a database into its
// group of paddress (duplicates checked there), without one only handed to `store` (no
// group, no duplicate check). Progress and "IP%d" count the records used.
TextImportResult ImportAddressText(CAdoConnection* db, bool eightFields, const TextImportSettings& settings,
                                   const std::function<bool(const _PAddress&)>& store);

struct TextExportResult {
    bool ok = false;         // false: the file could not be made or the query failed
    bool created = true;     // false: the file could not be made
    int records = 0;
    qint64 bytes = 0;
    QString error;
};
// Writes the contacts of the group (the root's for an empty code) of the book, the fields
// `ids` in that order, dates as "%04d-%02d-%02d".
// The same into a file the caller made and puts in place (ok false: the query failed).
TextExportResult WriteBookText(CAdoConnection& db, TextBook book, const QString& groupCode, const QList<int>& ids,
                               transfer::ExportTextFile& file);
TextExportResult ExportBookText(CAdoConnection& db, TextBook book, const QString& groupCode, const QList<int>& ids,
                                const QString& path);

}  // namespace custbook
