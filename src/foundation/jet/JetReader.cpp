/*
 * Reads the user tables of a Jet file through libmdb and copies them into a new database. OpenFile
 * checks the signature, opens the file and loads its catalog; ListTables and ReadTable each go
 * through it afresh, so no handle outlives a call. CopyToSqlite lists the tables, then takes them
 * one at a time: it reads the whole table into memory, creates its counterpart and inserts the
 * rows, all inside one transaction. When a table fails, the transaction is rolled back and the
 * target removed.
 */
#include "foundation/jet/JetReader.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoTransaction.h"

#include <optional>

#include <QFile>

#include <mdbtools.h>

#include <memory>

namespace jet {

namespace {

constexpr size_t kBindSize = 256 * 1024;  // the longest text value read whole

// These deleters let the early returns release libmdb's objects. In ReadTable the table is
// declared after the handle and so is freed before it.
struct HandleCloser {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct TableCloser {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;
using TablePtr = std::unique_ptr<MdbTableDef, TableCloser>;

Handle OpenFile(const QString& path, QString* error)
{
    if (!IsJetFile(path)) {
        *error = QStringLiteral("不是Jet数据库文件：%1").arg(path);
        return nullptr;
    }
    Handle h(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!h) {
        *error = QStringLiteral("无法打开数据库文件：%1").arg(path);
        return nullptr;
    }
    mdb_set_date_fmt(h.get(), "%Y-%m-%d %H:%M:%S");
    mdb_set_bind_size(h.get(), kBindSize);
    if (!mdb_read_catalog(h.get(), MDB_TABLE)) {
        *error = QStringLiteral("无法读取数据库文件的目录：%1").arg(path);
        return nullptr;
    }
    return h;
}

// The kind picks the SQL column type and tells ReadTable whether a value is raw bytes or text; it
// converts nothing. Types not listed, memo among them, count as text.
ValueKind KindOf(int type)
{
    switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return ValueKind::Integer;
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return ValueKind::Real;
    case MDB_DATETIME:
        return ValueKind::Date;
    case MDB_BINARY:
    case MDB_OLE:
        return ValueKind::Bytes;
    default:
        return ValueKind::Text;
    }
}

// Doubles embedded quotes, so a"b becomes "a""b" and stays one identifier in a statement.
QString SqlName(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

bool IsJetFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // These 24 bytes cover the four leading bytes and the 15 characters of the format name; a
    // shorter file is refused.
    const QByteArray head = f.read(0x18);
    return head.size() == 0x18 && head.startsWith(QByteArray("\x00\x01\x00\x00", 4))
           && head.mid(4, 15) == "Standard Jet DB";
}

bool ListTables(const QString& path, QStringList* tables, QString* error)
{
    Handle h = OpenFile(path, error);
    if (!h)
        return false;
    tables->clear();
    for (unsigned i = 0; i < h->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(h->catalog, i));
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
            tables->append(QString::fromUtf8(entry->object_name));
    }
    return true;
}

bool ReadTable(const QString& path, const QString& name, TableData* data, QString* error)
{
    Handle h = OpenFile(path, error);
    if (!h)
        return false;
    QByteArray wanted = name.toUtf8();
    TablePtr table(mdb_read_table_by_name(h.get(), wanted.data(), MDB_TABLE));
    if (!table || !mdb_read_columns(table.get())) {
        *error = QStringLiteral("数据库文件中没有数据表%1").arg(name);
        return false;
    }
    mdb_rewind_table(table.get());
    const unsigned n = table->num_cols;
    // libmdb keeps the addresses of these buffers and lengths and writes each fetched row there,
    // so both vectors get their full size before binding and must not grow afterwards. Each column
    // costs 256 KiB; 40 columns take 10 MiB.
    std::vector<std::vector<char>> buffers(n, std::vector<char>(kBindSize + 1));
    std::vector<int> lengths(n, 0);
    data->columns.clear();
    data->kinds.clear();
    data->rows.clear();
    for (unsigned i = 0; i < n; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        data->columns.append(QString::fromUtf8(col->name));
        data->kinds.push_back(KindOf(col->col_type));
        mdb_bind_column(table.get(), int(i + 1), buffers[i].data(), &lengths[i]);
    }
    while (mdb_fetch_row(table.get())) {
        QVariantList row;
        row.reserve(int(n));
        for (unsigned i = 0; i < n; ++i) {
            if (lengths[i] <= 0) {
                row.append(QVariant());
                continue;
            }
            const char* p = buffers[i].data();
            // Bytes keep embedded NULs; text ends at the first NUL or at the reported length,
            // whichever comes first.
            if (data->kinds[i] == ValueKind::Bytes)
                row.append(QByteArray(p, lengths[i]));
            else
                row.append(QString::fromUtf8(p, qstrnlen(p, size_t(lengths[i]))));
        }
        data->rows.push_back(std::move(row));
    }
    return true;
}

bool CopyToSqlite(const QString& jetPath, const QString& target, const QString& password, QString* error)
{
    QStringList tables;
    if (!ListTables(jetPath, &tables, error))
        return false;
    // Done after the listing, so an unreadable source leaves an older target in place.
    QFile::remove(target);
    CAdoConnection db;
    if (!CAdoConnection::CreateDB(target, password) || !db.ConnectAccess(target, password)) {
        *error = QStringLiteral("无法创建数据库文件：%1").arg(target);
        return false;
    }
    // Optional, so that the failure path can end the transaction while the database is still open.
    std::optional<CAdoTransaction> transaction(std::in_place, db);
    bool ok = transaction->IsOpen();
    for (const QString& name : tables) {
        TableData data;
        if (!ok || !ReadTable(jetPath, name, &data, error)) {
            ok = false;
            break;
        }
        QStringList defs, marks;
        for (int i = 0; i < data.columns.size(); ++i) {
            // Indexed by ValueKind, so the order must follow that enum. SQLite's column affinity
            // turns the numeric texts bound below into numbers in INTEGER and REAL columns.
            static const char* const kTypes[] = {"INTEGER", "REAL", "DATETIME", "TEXT", "BLOB"};
            defs.append(SqlName(data.columns[i]) + QLatin1Char(' ') + QLatin1String(kTypes[int(data.kinds[size_t(i)])]));
            marks.append(QStringLiteral("?"));
        }
        if (!db.Execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(SqlName(name), defs.join(QLatin1Char(','))))) {
            ok = false;
            break;
        }
        const QString insert = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(SqlName(name), marks.join(QLatin1Char(',')));
        for (const QVariantList& row : data.rows) {
            AdoParams params;
            // Latin-1 gives each byte the character of the same value, 0xE9 becoming U+00E9, so
            // byte values survive the step through QString.
            for (const QVariant& v : row)
                params.append(v.isNull() ? CAdoVariant(nullptr)
                              : v.typeId() == QMetaType::QByteArray ? CAdoVariant(QString::fromLatin1(v.toByteArray()))
                                                                    : CAdoVariant(v.toString()));
            if (!db.Execute(insert, params)) {
                ok = false;
                break;
            }
        }
        if (!ok)
            break;
    }
    if (ok && transaction->Commit()) {
        db.Close();
        return true;
    }
    transaction.reset();   // rolled back before the file goes
    db.Close();
    QFile::remove(target);
    // A failed statement or commit leaves no reason of its own, so this general one fills in. It
    // needs an error text that was empty on entry; an old one would stand.
    if (error->isEmpty())
        *error = QStringLiteral("无法写入数据库文件：%1").arg(target);
    return false;
}

}  // namespace jet
