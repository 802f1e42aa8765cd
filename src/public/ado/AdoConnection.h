#pragma once
// CAdoConnection: the connection every database user of the program owns, on one local
// database file (SQLCipher, keyed with the database password). Failures come back as results;
// opening, closing and running SQL write them to the daily log "SqlError_U" (folder "Log").
//
// Connection strings keep the form the program builds for the local file:
//   "Provider=Microsoft.Jet.OLEDB.4.0; Data Source=<path>; Jet OLEDB:Database Password=<pw>;"
// The password is the file's key; a wrong key is a failed open. No log line ever shows it.
#include "public/ado/AdoConstants.h"
#include "public/ado/AdoVariant.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace ado {
class ConnectionObject;
struct CopyFailure;
class RecordsetObject;
}  // namespace ado
using RecordsetPtr = std::shared_ptr<ado::RecordsetObject>;

class CAdoConnection {
public:
    // Data-source kinds (GetKind).
    enum Kind { KindNone = 0, KindSqlServer = 1, KindAccess = 2, KindExcel = 3, KindOdbc = 4, KindText = 5 };

    CAdoConnection();
    virtual ~CAdoConnection();
    CAdoConnection(const CAdoConnection&) = delete;
    CAdoConnection& operator=(const CAdoConnection&) = delete;

    // Kind 2; opens the file with the password as its key (an empty password opens a file
    // without encryption). A missing file, a damaged file or a wrong key fail; nothing is
    // created, written or truncated then.
    bool ConnectAccess(const QString& path, const QString& password, long options = -1);
    // Kind 3. Workbooks are not read through this connection: FALSE.
    bool ConnectExcel(const QString& path, const QString& password = QString(), long options = -1);
    // A non-empty string replaces the stored one; an empty one reopens with the stored one.
    bool Open(const QString& connectionString, long options = -1);
    void Close();
    bool IsOpen() const;
    // Takes the file and key `other` was opened with, without opening anything: Open with an
    // empty string then opens a connection of this object's own on that file (a worker's,
    // opened on the thread that uses it). The key is never shown.
    void UseFileOf(const CAdoConnection& other);
    // How long this connection's statements wait for another connection's lock before they
    // fail, in milliseconds (ms < 0: the setting's busy time-out). False when not open.
    bool SetBusyTimeout(int ms);
    // The error list of the last failure: "Description: %s\r\nState: %s, Native: %d, Source: %s\r\n"
    // per error.
    QString GetLastError() const;
    // adSchemaColumns (4): one row per column of every table (TABLE_NAME, COLUMN_NAME,
    // ORDINAL_POSITION, COLUMN_HASDEFAULT, COLUMN_DEFAULT, IS_NULLABLE, DATA_TYPE,
    // CHARACTER_MAXIMUM_LENGTH); adSchemaTables (20): TABLE_NAME, TABLE_TYPE. Null otherwise
    // or on error.
    RecordsetPtr OpenSchema(long schema = adSchemaColumns);
    // Kept for callers; record sets of this layer behave the same with either location.
    bool SetCursorLocation(long location);
    int GetKind() const { return m_kind; }
    // No window receives database errors in this program.
    void* GetOwnerWindow() const { return nullptr; }
    void SetLastSql(const QString& sql) { m_lastSql = sql; }
    const QString& GetLastSql() const { return m_lastSql; }

    // Runs SQL text: a statement returning rows gives an open record set, any other statement
    // a closed one. Null after a failure (logged, with the reconnect and retry rules); the
    // records-affected output is 0 after a failure.
    [[nodiscard]] RecordsetPtr Execute(const QString& sql, int32_t* recordsAffected = nullptr, long options = adCmdText);
    [[nodiscard]] RecordsetPtr Execute(const QString& sql, const AdoParams& params, int32_t* recordsAffected = nullptr,
                         long options = adCmdText);

    // The key of the row that the last successful insert on this connection added (0 when
    // none, or when closed).
    int64_t GetLastInsertId() const;

    // Nesting level (1 for the outer transaction); -1 on error. An outer transaction that will
    // write takes the file's write lock as it begins (waiting out the busy time for another
    // writer), so that no read inside it can leave it unable to write later: a connection that
    // read first and must then wait for a writer of its own is refused at once. One that only
    // reads (`forWrite` false) takes no lock until its first statement.
    long BeginTrans(bool forWrite = true);
    bool CommitTrans();
    bool RollbackTrans();

    // Makes a new, empty database file under the password (an empty password: no
    // encryption). FALSE when the file exists or cannot be written.
    static bool CreateDB(const QString& path, const QString& password);
    // The same; when it fails, `reason` names its cause (a full disk so) with the file.
    static bool CreateDB(const QString& path, const QString& password, QString* reason);

    // Compacts a closed file in place: a fresh copy under the same password in "<path>t",
    // checked, then renamed over the file in one step. The file is locked against every
    // other connection (this program's or another's) from before the copy until the rename.
    // FALSE, with the file as it was, when the file is open in this program, the lock cannot
    // be had within the busy time-out, the file cannot be opened with the password, or any
    // step fails.
    static bool CompDB(const QString& path, const QString& password);
    // A fresh keyed copy of the file `source` at `target` (its own salt, targetPassword),
    // checked to open and be whole before it is put in place in one step. With `replace`
    // false an existing target is left alone and the result is FALSE. `failure`, when given,
    // gets why a copy was not made.
    static bool CopyDB(const QString& source, const QString& sourcePassword, const QString& target,
                       const QString& targetPassword, bool replace, ado::CopyFailure* failure = nullptr);

    // Attaches the file `path` to this connection as schema `schema`, keyed as this
    // connection's own file (made, keyed so, when it is missing). A key that does not open an
    // existing file shows at its first read. False, logged, when it cannot be attached.
    bool AttachKeyed(const QString& path, const QString& schema);
    bool Detach(const QString& schema);

    // True when the connection is really gone (closed, its file moved, deleted or replaced,
    // or failing to read or write it): the only case in which a time-out or a lost link is
    // answered with a reconnect. A lock held by another connection is not that.
    bool IsGone() const;
    // Gone, and no transaction open on it: reopening would silently drop the work of an open
    // transaction and run what follows outside it, so a statement inside one fails instead.
    bool CanReconnect() const;
    // The last failure was the file's, not the statement's: another connection's lock that
    // outlasted the busy time-out, or the file or its journal that cannot be read, written or
    // made. The same work can succeed later.
    bool LastFailureIsStore() const;
    // The last failure was another connection's lock that outlasted the busy time-out.
    bool LastFailureIsLock() const;

    // The connection string with its password replaced by "******" (for logs).
    static QString MaskPassword(const QString& connectionString);
    // The Access connection string for a file and password.
    static QString AccessConnectionString(const QString& path, const QString& password);

    // The object under the wrapper, for the record-set and command classes.
    const std::shared_ptr<ado::ConnectionObject>& Object() const { return m_object; }

private:
    int m_kind = KindNone;
    int m_number = 0;
    QString m_lastSql;
    QString m_connectionString;
    std::shared_ptr<ado::ConnectionObject> m_object;
};
