/*
 * Looks up one record per key with a single SQLite statement and keeps its values for the getters
 * until a later Read replaces them. Prepare has to succeed before Read is called: it compiles the
 * statement, opens the transaction and maps field names to column numbers. Value, Text and Date
 * then take a field's position in the list given to Prepare.
 */
#include "transfer/export/ExportRows.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoConvert.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoTransaction.h"

#include <sqlcipher/sqlite3.h>

namespace transfer {

KeyedRowReader::~KeyedRowReader()
{
    // The statement is finalized before the transaction ends. m_connection is a member and is
    // released after this body, so the connection object outlives both.
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    // The transaction only read: rolled back as it goes, it leaves the connection as it was.
    m_walk.reset();
}

bool KeyedRowReader::Prepare(CAdoConnection* db, const QString& sql, const QStringList& fields, QString* error)
{
    if (!db || !db->Object() || !db->Object()->IsOpen()) {
        *error = QStringLiteral("数据库没有打开");
        return false;
    }
    m_connection = db->Object();
    try {
        m_stmt = m_connection->Prepare(sql);
    } catch (const CAdoError& e) {
        *error = e.Message();
        return false;
    }
    // One read transaction for the whole walk (a savepoint inside the caller's, if one is open).
    m_walk = std::make_unique<CAdoTransaction>(*db, false);
    const int count = sqlite3_column_count(m_stmt);
    // -1 stays for a name the statement does not return, and Read turns it into a null value
    // instead of failing. When two columns match a name, the leftmost is taken.
    m_columns.assign(size_t(fields.size()), -1);
    m_isDate.assign(size_t(fields.size()), false);
    m_values.assign(size_t(fields.size()), CAdoVariant(nullptr));
    for (qsizetype f = 0; f < fields.size(); ++f) {
        for (int c = 0; c < count; ++c) {
            if (fields[f].compare(QString::fromUtf8(sqlite3_column_name(m_stmt, c)), Qt::CaseInsensitive) == 0) {
                m_columns[size_t(f)] = c;
                ado::FieldDesc desc;
                // SQLite has no declared type for a computed column and returns null, which
                // arrives here as an empty string.
                ado::DescribeDeclType(QString::fromUtf8(sqlite3_column_decltype(m_stmt, c)), desc);
                m_isDate[size_t(f)] = desc.isDate;
                break;
            }
        }
    }
    return true;
}

KeyedRowReader::Result KeyedRowReader::Read(qint64 key, QString* error)
{
    // SQLite refuses to bind to a statement that has been stepped and not reset, and the Missing
    // return below leaves it in that state.
    sqlite3_reset(m_stmt);
    sqlite3_bind_int64(m_stmt, 1, key);
    const int rc = sqlite3_step(m_stmt);
    // m_values is not touched here, so after Missing or Failed the getters still give the previous
    // record; check the result first.
    if (rc == SQLITE_DONE)
        return Missing;
    if (rc != SQLITE_ROW) {
        *error = QString::fromUtf8(sqlite3_errmsg(m_connection->Db()));
        sqlite3_reset(m_stmt);
        return Failed;
    }
    for (size_t f = 0; f < m_columns.size(); ++f) {
        const int c = m_columns[f];
        if (c < 0) {
            m_values[f] = CAdoVariant(nullptr);
            continue;
        }
        // Text in a date column that does not parse falls through and is kept as stored: Text()
        // still shows it, while Date() returns an invalid date.
        if (m_isDate[f] && sqlite3_column_type(m_stmt, c) == SQLITE_TEXT) {
            const COleDateTime date = COleDateTime::Parse(ado::ColumnText(m_stmt, c));
            if (date.GetStatus() == COleDateTime::valid) {
                m_values[f] = CAdoVariant(date);
                continue;
            }
        }
        m_values[f] = ado::ColumnValue(m_stmt, c);
    }
    // The reset comes after the last column is read, because it ends the life of SQLite's column
    // data.
    sqlite3_reset(m_stmt);
    return Found;
}

QString KeyedRowReader::Text(int field) const
{
    const CAdoVariant& v = Value(field);
    if (v.IsNull())
        return {};
    // A value that has no text form reads as empty, just like a null.
    try {
        return VariantToString(v);
    } catch (const CAdoError&) {
        return {};
    }
}

COleDateTime KeyedRowReader::Date(int field) const
{
    const CAdoVariant& v = Value(field);
    if (v.vt() == VT_DATE)
        return v.Date();
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    return invalid;
}

}  // namespace transfer
