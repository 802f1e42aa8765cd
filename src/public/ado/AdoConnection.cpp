/*
 * Manages one SQLite database connection behind an ADO-like interface. Open remembers its
 * connection string, so a later Open with an empty string, or one after UseFileOf, reaches the
 * same file again. Execute runs SQL into a record set and may retry after a failure, keeping the
 * first error for the caller; the LastFailure methods then classify what stands in the error list.
 * Exceptions of the engine are caught here and become false, null or -1, in some methods with a
 * log entry whose connection string has its password masked.
 */
#include "public/ado/AdoConnection.h"

#include "public/ado/AdoEngine.h"
#include "public/ado/AdoKey.h"
#include "public/ado/AdoLog.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoSql.h"

#include <sqlcipher/sqlite3.h>


namespace {

const char* const kConnectionSourceFile = "AdoConnection.cpp";
// The key is matched without regard to case; its length also marks where the password starts.
const QLatin1String kPasswordKey("Jet OLEDB:Database Password=");

}  // namespace

CAdoConnection::CAdoConnection()
    : m_object(std::make_shared<ado::ConnectionObject>())
{
}

// Closing may log an error but lets no CAdoError out of the destructor.
CAdoConnection::~CAdoConnection()
{
    if (m_object && IsOpen())
        Close();
}

QString CAdoConnection::AccessConnectionString(const QString& path, const QString& password)
{
    return ado::AccessConnectionString(path, password);
}

// Works on a copy in two passes. The Jet form must go first: its password may contain semicolons,
// and the second pass, which ends a value at the first one, would leave the rest of \"a;b\"
// readable.
QString CAdoConnection::MaskPassword(const QString& connectionString)
{
    QString text = connectionString;
    const qsizetype at = text.indexOf(kPasswordKey, 0, Qt::CaseInsensitive);
    if (at >= 0) {
        // the password runs to the end of the text (it may hold semicolons itself)
        const qsizetype valueStart = at + kPasswordKey.size();
        // Everything after the key is dropped, so a closing semicolon is noted now and put back
        // after the mask.
        const bool closed = text.endsWith(QLatin1Char(';'));
        text.truncate(valueStart);
        text += QStringLiteral("******");
        if (closed)
            text += QLatin1Char(';');
    }
    // other forms: "PWD=...;" and "Password=...;"
    for (const QLatin1String key : {QLatin1String("PWD="), QLatin1String("Password=")}) {
        qsizetype from = 0;
        while ((from = text.indexOf(key, from, Qt::CaseInsensitive)) >= 0) {
            // A letter just before the key means it is the tail of a longer word, so it is passed
            // over. The space in \"Database Password=\" does not count as one, and that key is
            // found again here.
            if (from > 0 && text[from - 1].isLetter()) {
                from += key.size();
                continue;
            }
            const qsizetype valueStart = from + key.size();
            qsizetype end = text.indexOf(QLatin1Char(';'), valueStart);
            // A value without a closing semicolon runs to the end of the text.
            if (end < 0)
                end = text.size();
            // A value masked by the first pass is left alone. For example, \"PWD=abc;X=1\" becomes
            // \"PWD=******;X=1\", and an empty value gets the same six asterisks.
            if (text.mid(valueStart, end - valueStart) != QLatin1String("******"))
                text.replace(valueStart, end - valueStart, QStringLiteral("******"));
            // Six is the length of the mask. Going on behind it makes sure the search moves
            // forward and ends.
            from = valueStart + 6;
        }
    }
    return text;
}

// The kind is set before the attempt and stays set when opening fails.
bool CAdoConnection::ConnectAccess(const QString& path, const QString& password, long options)
{
    m_kind = KindAccess;
    return Open(AccessConnectionString(path, password), options);
}

bool CAdoConnection::ConnectExcel(const QString& path, const QString& password, long options)
{
    Q_UNUSED(path);
    Q_UNUSED(password);
    Q_UNUSED(options);
    m_kind = KindExcel;
    return false;
}

// An empty string means the one remembered from before. A new string is remembered even if opening
// fails, and a connection that was open is closed first, so a failed Open does not leave the old
// one in use.
bool CAdoConnection::Open(const QString& connectionString, long options)
{
    Q_UNUSED(options);
    if (!connectionString.isEmpty())
        m_connectionString = connectionString;
    if (m_connectionString.isEmpty() || !m_object)
        return false;
    if (IsOpen())
        Close();
    try {
        m_object->Open(m_connectionString);
        return true;
    } catch (const CAdoError& e) {
        ado::LogSqlError(MaskPassword(connectionString));
        ado::LogSqlError(QStringLiteral("Warning: 连接数据库发生异常. 错误信息: %1; 文件: %2; 行: %3 ERR:%4\r\n")
                             .arg(e.Message(), QLatin1String(kConnectionSourceFile), QString::number(__LINE__), GetLastError()));
    } catch (...) {
        ado::LogSqlError(MaskPassword(connectionString));
        ado::LogSqlError(QStringLiteral("Warning: 连接数据库时发生未知错误:\r\n"));
    }
    return false;
}

// Does nothing on a closed connection. The connection string is kept, which lets Open be called
// again with an empty one.
void CAdoConnection::Close()
{
    if (!m_object || !IsOpen())
        return;
    try {
        m_object->Close();
    } catch (const CAdoError& e) {
        ado::LogSqlError(m_lastSql);
        ado::LogSqlError(QStringLiteral("%1 Warning2: 关闭数据库发生异常. 错误信息: %2; 文件: %3; 行: %4\n")
                             .arg(QString::number(m_number), e.Message(), QLatin1String(kConnectionSourceFile), QString::number(__LINE__)));
    }
}

// Takes over kind and connection string but does not open; the caller does that with an empty
// string. The two connections then have separate handles, transactions and errors.
void CAdoConnection::UseFileOf(const CAdoConnection& other)
{
    if (IsOpen())
        Close();
    m_kind = other.m_kind;
    m_connectionString = other.m_connectionString;
}

// A negative time restores the engine's default wait. Zero is passed on, and SQLite then stops
// waiting and reports a busy file at once.
bool CAdoConnection::SetBusyTimeout(int ms)
{
    if (!IsOpen() || !m_object->Db())
        return false;
    return sqlite3_busy_timeout(m_object->Db(), ms < 0 ? ado::BusyTimeoutMs() : ms) == SQLITE_OK;
}

bool CAdoConnection::IsOpen() const
{
    return m_object && m_object->IsOpen();
}

QString CAdoConnection::GetLastError() const
{
    QString text;
    if (!m_object)
        return text;
    for (const ado::ErrorRecord& e : m_object->Errors()) {
        // The four values are filled in by one arg call, so a \"%2\" inside an error description
        // is not taken for a placeholder.
        text += QStringLiteral("Description: %1\r\nState: %2, Native: %3, Source: %4\r\n")
                    .arg(e.description, e.sqlState, QString::number(e.native), e.source);
    }
    return text;
}

bool CAdoConnection::SetCursorLocation(long location)
{
    Q_UNUSED(location);
    return true;
}

// Supports tables and columns only; another schema, a closed connection or a database error gives
// null. The rows are gathered in memory first, in the same order as the field list, so a column
// added to one must be added to the other.
RecordsetPtr CAdoConnection::OpenSchema(long schema)
{
    if (!IsOpen() || (schema != adSchemaColumns && schema != adSchemaTables))
        return nullptr;
    try {
        ado::ConnectionObject& conn = *m_object;
        // The names are read to the end and the statement is finalized before any table is
        // examined, so the column queries do not run inside an open listing.
        std::vector<std::pair<QString, QString>> tables;   // name, type
        sqlite3_stmt* list = conn.Prepare(QStringLiteral(
            "SELECT name, type FROM sqlite_master WHERE type IN ('table','view') ORDER BY name COLLATE NOCASE"));
        while (sqlite3_step(list) == SQLITE_ROW) {
            tables.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0))),
                                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 1))));
        }
        sqlite3_finalize(list);

        auto field = [](const char* name, long type) {
            ado::FieldDesc f;
            f.name = QString::fromLatin1(name);
            f.type = type;
            f.definedSize = type == adVarWChar ? 255 : 4;
            f.attributes = adFldMayBeNull | adFldIsNullable;
            return f;
        };
        std::vector<ado::FieldDesc> fields;
        std::vector<std::vector<CAdoVariant>> rows;
        if (schema == adSchemaTables) {
            fields = {field("TABLE_CATALOG", adVarWChar), field("TABLE_SCHEMA", adVarWChar), field("TABLE_NAME", adVarWChar),
                      field("TABLE_TYPE", adVarWChar)};
            for (const auto& [name, type] : tables) {
                // Names such as sqlite_sequence belong to SQLite itself and are shown as system
                // tables.
                const bool system = name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
                rows.push_back({CAdoVariant(nullptr), CAdoVariant(nullptr), CAdoVariant(name),
                                CAdoVariant(system ? QStringLiteral("SYSTEM TABLE")
                                                   : type == QLatin1String("view") ? QStringLiteral("VIEW") : QStringLiteral("TABLE"))});
            }
        } else {
            fields = {field("TABLE_CATALOG", adVarWChar), field("TABLE_SCHEMA", adVarWChar), field("TABLE_NAME", adVarWChar),
                      field("COLUMN_NAME", adVarWChar), field("ORDINAL_POSITION", adInteger),
                      field("COLUMN_HASDEFAULT", adBoolean), field("COLUMN_DEFAULT", adVarWChar),
                      field("IS_NULLABLE", adBoolean), field("DATA_TYPE", adInteger),
                      field("CHARACTER_MAXIMUM_LENGTH", adInteger)};
            for (const auto& table : tables) {
                // The name is part of the statement text, so it is quoted to stay one identifier
                // even with spaces or quotes in it.
                sqlite3_stmt* info = conn.Prepare(QStringLiteral("PRAGMA table_info(") + adosql::QuoteIdentifier(table.first)
                                                  + QLatin1Char(')'));
                // table_info gives position, name, declared type, not-null flag and default in
                // columns 0 to 4. Positions start at 0, so 1 is added for ORDINAL_POSITION: the
                // first column is 1. A not-null flag of 0 means nullable.
                while (sqlite3_step(info) == SQLITE_ROW) {
                    ado::FieldDesc column;
                    const QString declType = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 2)));
                    ado::DescribeDeclType(declType, column);
                    // SQLite gives NULL here when the column has no default; otherwise the text is
                    // the default as written in SQL.
                    const bool hasDefault = sqlite3_column_type(info, 4) != SQLITE_NULL;
                    const bool textual = column.type == adVarWChar || column.type == adLongVarWChar;
                    rows.push_back({CAdoVariant(nullptr), CAdoVariant(nullptr), CAdoVariant(table.first),
                                    CAdoVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)))),
                                    CAdoVariant(int32_t(sqlite3_column_int(info, 0) + 1)), CAdoVariant(hasDefault),
                                    hasDefault ? CAdoVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 4))))
                                               : CAdoVariant(nullptr),
                                    CAdoVariant(sqlite3_column_int(info, 3) == 0), CAdoVariant(int32_t(column.type)),
                                    textual ? CAdoVariant(int32_t(column.definedSize)) : CAdoVariant(nullptr)});
                }
                sqlite3_finalize(info);
            }
        }
        auto rs = std::make_shared<ado::RecordsetObject>();
        rs->OpenRows(m_object, std::move(fields), std::move(rows));
        return rs;
    } catch (const CAdoError&) {
        return nullptr;
    }
}

// SQLite keeps this per connection, so inserts made through other connections do not show. 0 means
// closed or no insert yet.
int64_t CAdoConnection::GetLastInsertId() const
{
    return m_object && m_object->IsOpen() ? sqlite3_last_insert_rowid(m_object->Db()) : 0;
}

RecordsetPtr CAdoConnection::Execute(const QString& sql, int32_t* recordsAffected, long options)
{
    return Execute(sql, AdoParams(), recordsAffected, options);
}

// Tries at most three times, with a fresh record set each time. After a failure RetryAfterFailure
// decides whether another attempt makes sense; when it says no, or the attempts run out, the
// result is null and the affected count stays 0.
RecordsetPtr CAdoConnection::Execute(const QString& sql, const AdoParams& params, int32_t* recordsAffected, long options)
{
    if (recordsAffected)
        *recordsAffected = 0;
    m_lastSql = sql;
    // The failure that made the statement fail: a reconnect clears the error list, and the
    // caller is told this one when no retry succeeds.
    std::vector<ado::ErrorRecord> failure;
    // Puts the first failure back only if the error list is empty, so a newer error already there
    // is not overwritten. GetLastError and the LastFailure methods depend on this.
    auto failed = [&] {
        if (m_object && m_object->Errors().empty() && !failure.empty())
            m_object->KeepErrors(failure);
        return nullptr;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            auto rs = std::make_shared<ado::RecordsetObject>();
            int64_t affected = 0;
            rs->Open(m_object, sql, options == adCmdTable ? adCmdTable : adCmdText, adOpenStatic, adLockReadOnly, params,
                     &affected);
            if (recordsAffected)
                *recordsAffected = int32_t(affected);
            return rs;
        } catch (const CAdoError& e) {
            ado::LogSqlError(m_lastSql);
            ado::LogSqlError(QStringLiteral("%1 Warning2: Execute 方法发生异常. 错误信息: %2; 文件: %3; 行: %4\r\n")
                                 .arg(QString::number(m_number), e.Message(), QLatin1String(kConnectionSourceFile), QString::number(__LINE__)));
            // The errors are read before RetryAfterFailure, since a reconnect would clear them.
            const QString errors = GetLastError();
            // Only the first attempt's errors are kept; later ones may merely be results of the
            // reconnect.
            if (failure.empty() && m_object)
                failure = m_object->Errors();
            if (!ado::RetryAfterFailure(*this, e.Message(), errors, [this] { Close(); }, QStringLiteral("2")))
                return failed();
        }
    }
    return failed();
}

// -1 stands for failure; otherwise the value is what the connection object returns.
long CAdoConnection::BeginTrans(bool forWrite)
{
    try {
        return m_object->BeginTrans(forWrite);
    } catch (const CAdoError&) {
        return -1;
    }
}

// False leaves the next step to the caller: no rollback is tried here.
bool CAdoConnection::CommitTrans()
{
    try {
        m_object->CommitTrans();
        return true;
    } catch (const CAdoError&) {
        return false;
    }
}

bool CAdoConnection::RollbackTrans()
{
    try {
        m_object->RollbackTrans();
        return true;
    } catch (const CAdoError&) {
        return false;
    }
}

// Supplies a text for the reason, because the overload below writes through its pointer without a
// test.
bool CAdoConnection::CreateDB(const QString& path, const QString& password)
{
    QString reason;
    return CreateDB(path, password, &reason);
}

// `reason` must not be null; it is written on failure only. An error without a code is explained
// as SQLITE_CANTOPEN.
bool CAdoConnection::CreateDB(const QString& path, const QString& password, QString* reason)
{
    try {
        ado::ConnectionObject::Create(path, password);
        return true;
    } catch (const CAdoError& e) {
        *reason = ado::Reason(e.Code() != 0 ? e.Code() : SQLITE_CANTOPEN, path);
        return false;
    }
}

// The same password is passed in both places, so the rewrite does not change it.
bool CAdoConnection::CompDB(const QString& path, const QString& password)
{
    try {
        ado::ConnectionObject::RewriteFile(path, password, password);
        return true;
    } catch (const CAdoError&) {
        return false;
    }
}

bool CAdoConnection::CopyDB(const QString& source, const QString& sourcePassword, const QString& target,
                            const QString& targetPassword, bool replace, ado::CopyFailure* failure)
{
    try {
        ado::ConnectionObject::CopyFile(source, sourcePassword, target, targetPassword, replace, failure);
        return true;
    } catch (const CAdoError&) {
        return false;
    }
}

bool CAdoConnection::IsGone() const
{
    return !m_object || m_object->IsGone();
}

// Within a transaction the answer is no: its uncommitted work is lost with the old connection, and
// going on with a new one would store just the later statements. A missing object counts as gone
// with no transaction.
bool CAdoConnection::CanReconnect() const
{
    return IsGone() && (!m_object || m_object->TransactionLevel() == 0);
}

// The password is taken from this connection's own string, so the attached file has to be keyed
// with the same one.
bool CAdoConnection::AttachKeyed(const QString& path, const QString& schema)
{
    QString file, password;
    if (!IsOpen() || !ado::ConnectionObject::ParseConnectionString(m_connectionString, &file, &password))
        return false;
    try {
        ado::AttachKeyedFile(*m_object, path, schema, password);
        return true;
    } catch (const CAdoError& e) {
        ado::LogSqlError(QStringLiteral("Warning: 附加数据库文件失败. 错误信息: %1; 文件: %2\r\n").arg(e.Message(), path));
    }
    return false;
}

// The schema is the name given to AttachKeyed, quoted so that it stays a single identifier.
bool CAdoConnection::Detach(const QString& schema)
{
    if (!IsOpen())
        return false;
    try {
        m_object->ExecNoRows(QStringLiteral("DETACH DATABASE %1").arg(adosql::QuoteIdentifier(schema)));
        return true;
    } catch (const CAdoError& e) {
        ado::LogSqlError(QStringLiteral("Warning: 分离数据库文件失败. 错误信息: %1\r\n").arg(e.Message()));
    }
    return false;
}

bool CAdoConnection::LastFailureIsLock() const
{
    if (!m_object || m_object->Errors().empty())
        return false;
    // SQLite's extended codes hold the primary code in the low byte: SQLITE_BUSY_SNAPSHOT, 517,
    // gives 5, which is SQLITE_BUSY. Without the mask such variants would be missed.
    const int primary = m_object->Errors().front().native & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Covers locks as well as file, space and memory trouble, so test LastFailureIsLock first where
// the two are handled differently. Errors such as bad SQL or a broken constraint give false, as
// does an empty error list.
bool CAdoConnection::LastFailureIsStore() const
{
    if (!m_object || m_object->Errors().empty())
        return false;
    switch (m_object->Errors().front().native & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
        return true;
    default:
        return false;
    }
}
