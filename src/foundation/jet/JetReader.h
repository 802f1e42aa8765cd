#pragma once
// Reads Jet 4.0 database files (book backups of earlier client versions) through libmdb.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace jet {

// Whether the file starts as a Jet database does.
bool IsJetFile(const QString& path);

enum class ValueKind { Integer, Real, Date, Text, Bytes };

struct TableData {
    QStringList columns;
    std::vector<ValueKind> kinds;
    // One list per row; text as read, numbers as text, dates as "yyyy-MM-dd hh:mm:ss";
    // a null QVariant for NULL (an empty text reads as NULL).
    std::vector<QVariantList> rows;
};

// The user tables of the file; false with the reason when it cannot be read.
bool ListTables(const QString& path, QStringList* tables, QString* error);
bool ReadTable(const QString& path, const QString& table, TableData* data, QString* error);

// Copies every user table of the Jet file into a new SQLCipher database at `target`
// (keyed with `password`, empty: none), columns and rows as they are; false with the reason.
bool CopyToSqlite(const QString& jetPath, const QString& target, const QString& password, QString* error);

}  // namespace jet
