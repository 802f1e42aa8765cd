#pragma once
// Reads the record behind each row of a page's list: one prepared statement with one "?"
// for the row's key, run again for every row, inside one read transaction that lasts as long
// as the reader: each row's read then takes no lock of its own. The reader lives for one walk
// and no window or question opens while it does (the transaction holds the file against
// writers). The fields are read by name and rendered as the database layer renders them
// (VariantToString), dates as dates.
#include "public/ado/AdoVariant.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CAdoConnection;
class CAdoTransaction;
struct sqlite3_stmt;

namespace ado {
class ConnectionObject;
}

namespace transfer {

class KeyedRowReader {
public:
    KeyedRowReader() = default;
    ~KeyedRowReader();
    KeyedRowReader(const KeyedRowReader&) = delete;
    KeyedRowReader& operator=(const KeyedRowReader&) = delete;

    // Prepares `sql` (its one "?" is the key) and finds the named fields; false with the
    // database's error in `error`.
    bool Prepare(CAdoConnection* db, const QString& sql, const QStringList& fields, QString* error);
    enum Result { Found, Missing, Failed };
    // Reads the first record of `key`; Failed with the error in `error`.
    Result Read(qint64 key, QString* error);
    // The field's value in the record read last (null for a field the table lacks).
    const CAdoVariant& Value(int field) const { return m_values[size_t(field)]; }
    QString Text(int field) const;
    COleDateTime Date(int field) const;

private:
    std::shared_ptr<ado::ConnectionObject> m_connection;
    sqlite3_stmt* m_stmt = nullptr;
    std::unique_ptr<CAdoTransaction> m_walk;
    std::vector<int> m_columns;   // statement column of each field, -1 when absent
    std::vector<bool> m_isDate;
    std::vector<CAdoVariant> m_values;
};

}  // namespace transfer
