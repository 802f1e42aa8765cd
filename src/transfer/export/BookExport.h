#pragma once
// The book and account export: the offered fields, the query of the rows and the lines of
// the file. An account file carries only the eleven contact fields, never the login name,
// password, rights or counters.
#include "public/ado/AdoVariant.h"

#include <QList>
#include <QString>

#include <vector>

class CAdoRecordSet;

namespace transfer {

class ExportTextFile;

struct BookField {
    int id;                 // book id
    const char16_t* title;  // list and header title
    const char* column;
    bool date;
};
// The thirteen book fields in list order; accounts offer them without 公 司 and 地 址.
const std::vector<BookField>& BookFields();
// 13 for the books, 11 for the accounts (kind 0).
int BookFieldCount(int kind);
// The field with list position `index` of the kind's list (its field id is `index`).
const BookField& BookFieldAt(int kind, int index);
// An account field id as a book id: +1 from 4 on, +1 again from 6 on.
int AccountFieldToBookId(int accountId);
// "users" (kind 0), "gaddress" (kind 2), "paddress" (any other kind).
QString BookTableName(int kind);

struct BookQuery {
    QString sql;
    AdoParams params;
};
// The rows to export: every contact by group code (all), the group's contacts, or the root
// ("GroupID is null or len(GroupID)=0 and UserType='1'", evaluated as written).
BookQuery MakeBookQuery(int kind, const QString& groupCode, bool all);

struct BookExportResult {
    bool ok = false;
    int records = 0;
    qint64 bytes = 0;     // the record lines; the header line is not counted
    QString error;        // the database's error when the query failed
};
// Runs the query on `rs` and writes the header line (when asked) and one line per row of
// the fields `ids` (ids of the kind's list, in file order).
BookExportResult WriteBookExport(CAdoRecordSet& rs, int kind, const QString& groupCode, bool all, const QList<int>& ids,
                                 bool header, ExportTextFile& file);

}  // namespace transfer
