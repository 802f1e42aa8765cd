#pragma once
// The objects under the database wrapper: a connection to one SQLCipher file and a record
// set over a statement, a table or a list of rows. They play the part the platform's
// Connection and Recordset objects played: every failure throws CAdoError and leaves the
// connection's error list filled; CAdoConnection and CAdoRecordSet catch, log and retry.
//
// A record set over a select from one table keeps a snapshot of the rowids of its rows and
// reads the rows themselves in chunks, so that opening, counting, moving anywhere and walking
// need memory for the rowids only and no statement stays open between calls. Other selects
// (aggregates, joins, schema rows) are stepped on demand.
#include "public/ado/AdoConvert.h"
#include "public/ado/AdoVariant.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ado {

struct ErrorRecord {
    QString description;
    QString sqlState;
    int native = 0;
    QString source;
};

// Why a copy of a database file was not made: its source did not open or read whole (a file
// missing, damaged or under another key), or the copy could not be written (the disk full, a
// failed write, the folder not writable); the error of the step that failed.
struct CopyFailure {
    bool source = false;
    ErrorRecord error;
};

struct FieldDesc {
    QString name;
    QString declType;
    QString originTable;
    QString originColumn;
    long type = 12;          // data type (adInteger, adVarWChar, ...)
    long definedSize = -1;   // characters for text, bytes otherwise
    long attributes = 0;
    bool isDate = false;
    bool isBool = false;
    bool isLong = false;
    bool isCounter = false;  // the table's autoincrement key: the database gives its value
};

// Data type, defined size and long-data flag of a declared column type.
void DescribeDeclType(const QString& declType, FieldDesc& field);

// The text of column `column` of a statement's current row, from its UTF-8.
QString ColumnText(sqlite3_stmt* stmt, int column);

// The value of column `column` of a statement's current row as a record set gives a cell of no
// date type: a 32-bit integer where it fits (else 64-bit), a real, a text (from its UTF-8), the
// bytes of a blob, or null.
CAdoVariant ColumnValue(sqlite3_stmt* stmt, int column);

// The key bytes a password text stands for: its characters in UTF-8, except that a character
// U+DC80..U+DCFF standing alone (not the second half of a pair) is the one raw byte
// 0x80..0xFF. So any byte string can be a password (PasswordFromKeyBytes), and a password of
// ordinary characters keys a file exactly as its UTF-8 text.
QByteArray KeyBytes(const QString& password);
QString PasswordFromKeyBytes(QByteArrayView key);

// Earlier passwords of files now keyed with `password`: a file that opens only under one of
// them gets `password` at its next opening (see ConnectionObject::Open).
void SetEarlierPasswords(const QString& password, const QStringList& earlier);
QStringList EarlierPasswords(const QString& password);

// The busy time-out of every connection: how long a statement waits for another
// connection's lock before it fails. Setting "LocalDatabase/BusyTimeoutMs", 5000 by default.
inline constexpr const char* kBusyTimeoutSetting = "LocalDatabase/BusyTimeoutMs";
inline constexpr int kDefaultBusyTimeoutMs = 5000;
int BusyTimeoutMs();

// For tests: `hook` runs on every copy of a database (ExportTo) once it is written, before it
// is checked, with the copy's path (a test damages it there). Unset (empty) in the program.
void SetBeforeCopyCheck(std::function<void(const QString& copy)> hook);

// "Provider=Microsoft.Jet.OLEDB.4.0; Data Source=<path>[; Jet OLEDB:Database Password=<pw>;]"
QString AccessConnectionString(const QString& path, const QString& password);

class RecordsetObject;

class ConnectionObject {
public:
    ConnectionObject() = default;
    ~ConnectionObject();
    ConnectionObject(const ConnectionObject&) = delete;
    ConnectionObject& operator=(const ConnectionObject&) = delete;

    // Opens the file the connection string names ("Provider=Microsoft.Jet.OLEDB.4.0;
    // Data Source=...; Jet OLEDB:Database Password=...;"), keyed with the password. A file
    // that opens only under one of the password's earlier passwords is rewritten under the
    // password first (RewriteFile); when that cannot be done now it is opened under the
    // earlier one and tried again at its next opening.
    void Open(const QString& connectionString);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    // True when the connection is really gone: closed, its file no longer the one it opened
    // (moved, deleted or replaced), or its last failure one of reading or writing the file
    // itself. A lock that another connection holds is not that.
    bool IsGone() const;
    sqlite3* Db() const { return m_db; }
    const QString& Path() const { return m_path; }

    const std::vector<ErrorRecord>& Errors() const { return m_errors; }
    // Puts back an error list kept from an earlier failure (one a reconnect has cleared).
    void KeepErrors(std::vector<ErrorRecord> errors) { m_errors = std::move(errors); }
    // Records the database's current error and throws it.
    [[noreturn]] void Fail(int resultCode);
    [[noreturn]] void Fail(const QString& description, const QString& sqlState, int native = 0);
    // Records the error of a statement that failed, resets (or finalizes) it and throws.
    [[noreturn]] void FailStatement(sqlite3_stmt* stmt, bool finalize);
    // Throws "closed" unless open.
    void RequireOpen();

    // Prepares one statement (Access forms rewritten); throws on a syntax error or a second
    // statement in the text. A statement of the same text given back by Release is reused.
    // The caller hands it back with Release (or finalizes it).
    sqlite3_stmt* Prepare(const QString& sql);
    // Takes back a statement of Prepare: reset, its values cleared, and kept for the next
    // Prepare of the same text (the least recently used beyond kIdleStatements finalized).
    void Release(sqlite3_stmt* stmt);
    // The text with its Access forms rewritten, in UTF-8 (the last texts remembered).
    QByteArray Rewritten(const QString& sql);
    void Bind(sqlite3_stmt* stmt, const AdoParams& params);
    void BindValue(sqlite3_stmt* stmt, int index, const CAdoVariant& value);
    // Runs a statement that returns no rows; the rows changed.
    int64_t ExecNoRows(const QString& sql, const AdoParams& params = {});

    // Transactions nest as savepoints. A commit that fails is rolled back and thrown: the level
    // is then lower by one (0 for the outer transaction), as the database's own state is.
    long BeginTrans(bool forWrite = true);
    bool HasReadOnlyFile();
    void CommitTrans();
    void RollbackTrans();
    int TransactionLevel() const { return m_transactionLevel; }
    // Whether another connection holds the file (a writer, or a reader that would hold back a
    // commit): an exclusive lock asked for, waiting at most `waitMs`, and let go at once. The
    // caller sets the busy time-out back afterwards.
    bool HeldByAnother(int waitMs);
    // The commits of this connection so far (a statement outside a transaction commits too).
    uint64_t Commits() const { return m_commits.load(std::memory_order_relaxed); }
    // The database ended the transaction by itself (rolled back after a failed write) while
    // its caller has not ended it yet: no statement runs then but the rollback or commit that
    // ends it, so that no work is done outside the transaction its caller believes open.
    bool TransactionLost() const;
    // Throws while the transaction is lost (TransactionLost). Every statement prepared through
    // this connection, and every one a record set takes from its own cache, asks first; a
    // write stepped from a statement made before the loss is refused by the database itself
    // (see RefuseLostCommit). The calling thread becomes the one the connection is in use on
    // (see OpenWork.h).
    void RequireLiveTransaction();
    // The thread that opened the connection or ran its last statement.
    std::thread::id UserThread() const { return m_user.load(std::memory_order_relaxed); }

    void Register(RecordsetObject* rs);
    void Unregister(RecordsetObject* rs);

    // A new, empty file keyed with the password, readable by the user alone (0600); throws
    // when it exists or cannot be made. `synced` false: its first page is left to the caller to
    // put on disk (a copy in the making, synced whole once it is written).
    static void Create(const QString& path, const QString& password, bool synced = true);
    // Writes a keyed copy of this connection's database into the new file `target` (it must
    // not exist): every table, index, view, trigger and counter, under targetPassword and a
    // salt of its own. The copy is checked to open and to be whole, and is on disk when this
    // returns; on any failure it is removed and the error thrown.
    void ExportTo(const QString& target, const QString& targetPassword);
    // Whether every page of the main file reads and fits (a quick check); false when it cannot
    // be read.
    bool ReadsWhole();
    // Whether the check statement `check` (an integrity or quick check) answers "ok"; throws
    // when it cannot run.
    bool AnswersOk(const QString& check);
    // Rewrites the file at `path` (opened with readPassword) as a keyed copy under
    // writePassword, renamed over it in one step: compaction (same password) and re-keying.
    // An exclusive lock on the file is taken before the copy and kept until the rename, so
    // that no other connection, in this process or another, writes to it meanwhile; a file
    // open in this process, a lock that cannot be had within the busy time-out or any failed
    // step throws, with the file as it was.
    static void RewriteFile(const QString& path, const QString& readPassword, const QString& writePassword);
    // A keyed copy of the file `source` (opened with sourcePassword) at `target` under
    // targetPassword, made under a temporary name and then put in place; with `replace` false
    // an existing target is left alone and the call throws. `failure`, when given, gets why a
    // copy that throws was not made.
    static void CopyFile(const QString& source, const QString& sourcePassword, const QString& target,
                         const QString& targetPassword, bool replace, CopyFailure* failure = nullptr);
    // Removes from `folder` what copies and rewrites killed midway left of their work: the
    // temporary files beside a target ("<target>.new", "<target>t" and their journals) of every
    // target name `ours` accepts (a plain file name). A copy running in this process keeps its
    // own; every other file stays.
    static void RemoveLeftovers(const QString& folder, const std::function<bool(const QString& target)>& ours);
    // Whether any connection of this process has the file open.
    static bool IsFileOpen(const QString& path);
    // The parts of an Access connection string; false when it names another provider.
    static bool ParseConnectionString(const QString& text, QString* path, QString* password);

private:
    // Opens and keys the file; the key is tried at once. Nullptr and the error recorded when
    // that fails.
    sqlite3* OpenKeyed(const QString& path, const QByteArray& key, int* resultCode);
    void Adopt(sqlite3* db, const QString& path);
    // Finalizes the kept statements (before closing, and after a change of the schema, since
    // a kept statement would still describe the old columns until it next runs).
    void DropIdleStatements();
    // The database's commit hook: while the caller believes a transaction open (level > 0),
    // the only commit allowed is the one CommitTrans runs. Any other is a statement that runs
    // in autocommit because the database ended the transaction by itself: it is undone and
    // fails, so nothing is stored outside the transaction its caller means to commit or roll
    // back.
    static int RefuseLostCommit(void* connection);

    static constexpr size_t kIdleStatements = 24;
    static constexpr size_t kRewrittenTexts = 32;
    struct IdleStatement {
        QByteArray sql;
        sqlite3_stmt* stmt;
    };
    // Runs SQL whose failure changes nothing that is reported (the clean-up after a failure).
    void Quietly(const char* sql);

    std::vector<IdleStatement> m_idle;   // most recently used last
    std::vector<std::pair<QString, QByteArray>> m_rewritten;   // most recently used last

    sqlite3* m_db = nullptr;
    QString m_path;
    uint64_t m_fileDevice = 0;
    uint64_t m_fileInode = 0;
    QString m_registeredPath;
    std::vector<ErrorRecord> m_errors;
    std::vector<RecordsetObject*> m_recordsets;
    int m_transactionLevel = 0;
    bool m_committing = false;   // CommitTrans runs its COMMIT
    mutable std::atomic<uint64_t> m_commits{0};
    std::atomic<std::thread::id> m_user{};
};

using ConnectionPtr = std::shared_ptr<ConnectionObject>;

class RecordsetObject {
public:
    RecordsetObject() = default;
    ~RecordsetObject();
    RecordsetObject(const RecordsetObject&) = delete;
    RecordsetObject& operator=(const RecordsetObject&) = delete;

    // Opens a statement (options adCmdText) or a table (adCmdTable). A statement that returns
    // no rows runs and leaves the set closed; *affected receives the rows it changed.
    void Open(const ConnectionPtr& connection, const QString& source, long options, long cursorType, long lockType,
              const AdoParams& params, int64_t* affected);
    // A read-only set over rows built in memory (schema lists).
    void OpenRows(const ConnectionPtr& connection, std::vector<FieldDesc> fields, std::vector<std::vector<CAdoVariant>> rows);
    void Close();
    // The connection closes: statements go, the set is closed.
    void Abandon();

    bool IsOpen() const { return m_mode != Mode::Closed; }
    long State() const { return IsOpen() ? 1 : 0; }
    bool IsEOF();
    bool IsBOF();
    long EditMode() const { return m_editMode; }
    long CursorLocation() const { return m_cursorLocation; }
    void SetCursorLocation(long location) { m_cursorLocation = location; }
    long CursorType() const { return m_cursorType; }
    long LockType() const { return m_lockType; }
    const ConnectionPtr& Connection() const { return m_connection; }

    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    void Move(int64_t count, long start);
    int64_t RecordCount();
    int64_t AbsolutePosition();

    int FieldCount() const;
    const FieldDesc& Field(int index) const;   // throws for a bad index
    int FieldIndex(const QString& name) const;  // -1 when unknown
    CAdoVariant Value(int index);
    void SetValue(int index, const CAdoVariant& value);
    void AppendChunk(int index, const QByteArray& data);
    int64_t ActualSize(int index);

    void AddNew();
    void Update();
    void CancelUpdate();
    void Delete();

private:
    enum class Mode { Closed, Rows, Lazy, Keyed };
    struct Cell {
        int type = 0;   // SQLITE_INTEGER ... SQLITE_NULL; 0 for a row that is gone
        int64_t i = 0;
        double d = 0.0;
        int off = 0;
        int len = 0;
    };
    struct Chunk {
        int64_t start = -1;
        int rows = 0;
        std::vector<Cell> cells;
        QByteArray arena;
        void Clear()
        {
            start = -1;
            rows = 0;
            cells.clear();
            arena.truncate(0);   // keeps its memory for the next chunk
        }
    };

    [[noreturn]] void Fail(const QString& description, const QString& sqlState = QStringLiteral("HY000"));
    void RequireOpen();
    void RequireCurrentRow();
    void BeginMove();
    void DescribeFields(sqlite3_stmt* stmt, bool keyed);
    void ReleaseStatements();

    // keyed sets
    void EnsureSnapshot();
    void LoadKeyedChunk(int64_t position);
    void FillCells(sqlite3_stmt* stmt, std::vector<Cell>& cells, int slot);
    void RefreshRow(int64_t position);
    int64_t LivePosition(int64_t from, int direction) const;
    int64_t SnapshotSize() const { return int64_t(m_rowids.size()); }
    sqlite3_stmt* CachedStatement(const QString& key, const QString& sql);

    // lazy sets
    void LoadLazyChunk(int64_t position);
    bool LazyHasRow(int64_t position);

    bool HasRow(int64_t position);
    CAdoVariant CellValue(const Cell& cell, const FieldDesc& field) const;
    int64_t RowCountKnown();

    ConnectionPtr m_connection;
    Mode m_mode = Mode::Closed;
    long m_cursorLocation = 2;
    long m_cursorType = 3;
    long m_lockType = 3;
    std::vector<FieldDesc> m_fields;
    int64_t m_pos = 0;
    bool m_eof = true;
    bool m_bof = true;

    // keyed
    QString m_table;
    QString m_qualifier;
    QString m_selectList;
    QString m_tableRef;
    QString m_snapshotSql;
    AdoParams m_params;
    bool m_snapshotReady = false;
    bool m_updatable = false;
    std::vector<int64_t> m_rowids;
    std::vector<bool> m_deleted;
    int64_t m_deletedCount = 0;
    bool m_onAddedRow = false;     // a row added before the snapshot was taken is current
    int64_t m_addedRowid = 0;
    QHash<QString, sqlite3_stmt*> m_statements;

    // lazy
    QString m_lazySql;
    sqlite3_stmt* m_stmt = nullptr;
    int64_t m_stmtNext = 0;   // index of the row the statement gives next
    bool m_stmtDone = false;
    int64_t m_total = -1;

    // rows
    std::vector<std::vector<CAdoVariant>> m_rows;

    Chunk m_chunk;

    // editing
    long m_editMode = 0;
    std::vector<std::optional<CAdoVariant>> m_pending;
};

}  // namespace ado

using RecordsetPtr = std::shared_ptr<ado::RecordsetObject>;
