/*
 * Turns one account-list reply from raw bytes into rows of the table users. OnUserListReply is the
 * way in: it passes over replies nobody waits for, has ParseUserListReply cut out the whole
 * records, and gives them to WriteUsers, which inserts them in one transaction. UserColumns and
 * UserRowValues are tied together by position alone. The parsed piece only views the caller's
 * buffer, which must therefore outlive it.
 */
#include "foundation/localdata/UsersTable.h"

#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoLog.h"
#include "public/ado/AdoTransaction.h"

#include <sqlcipher/sqlite3.h>

#include <cstring>

namespace localdata {
namespace {

// Copies instead of casting, since the offset need not be aligned. It checks no bounds: the caller
// must have made sure that offset + 4 bytes are there.
int32_t ReadInt(QByteArrayView bytes, qsizetype offset)
{
    int32_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

CAdoVariant Text(const QString& text)
{
    return text.isEmpty() ? CAdoVariant(nullptr) : CAdoVariant(text);
}

// Taken by value because the date fields of the packed record are unaligned. A date that is not
// zero but invalid also becomes NULL, so a bad date does not cost the row.
CAdoVariant Date(SYSTEMTIME time)
{
    static const SYSTEMTIME zero{};
    if (std::memcmp(&time, &zero, sizeof zero) == 0)
        return CAdoVariant(nullptr);
    const COleDateTime value(time);
    return value.GetStatus() == COleDateTime::valid ? CAdoVariant(value) : CAdoVariant(nullptr);
}

}  // namespace

std::optional<UserListPiece> ParseUserListReply(QByteArrayView body)
{
    if (body.size() < kUserListHeadSize)
        return std::nullopt;
    UserListPiece piece;
    piece.piecesDone = ReadInt(body, 16);
    piece.piecesTotal = ReadInt(body, 20);
    piece.count = ReadInt(body, 24);
    // The division drops a record cut off at the end. A body of 2083 bytes holds (2083 - 28) / 685
    // = 3 records: a count of 5 takes 3, a count of 2 takes 2, and a count of -1 takes none.
    const qsizetype held = (body.size() - kUserListHeadSize) / kUserRecordSize;
    const qsizetype taken = std::min<qsizetype>(held, std::max<int32_t>(piece.count, 0));
    piece.records = body.sliced(kUserListHeadSize, taken * kUserRecordSize);
    return piece;
}

// The order differs from that of the struct (LoginName follows QQ here) and must match
// UserRowValues entry by entry; a column added to one needs its value at the same place in the
// other.
const QStringList& UserColumns()
{
    static const QStringList columns = {
        QStringLiteral("UserID"),     QStringLiteral("CorpID"),      QStringLiteral("UserType"),
        QStringLiteral("GroupID"),    QStringLiteral("Name"),        QStringLiteral("NickName"),
        QStringLiteral("Sex"),        QStringLiteral("Birthday"),    QStringLiteral("Job"),
        QStringLiteral("Tel"),        QStringLiteral("Fax"),         QStringLiteral("Mobile"),
        QStringLiteral("Email"),      QStringLiteral("QQ"),          QStringLiteral("LoginName"),
        QStringLiteral("Passwd"),     QStringLiteral("PurviewType"), QStringLiteral("Purview"),
        QStringLiteral("SMSNum"),     QStringLiteral("SMSUsed"),     QStringLiteral("SMSSendAll"),
        QStringLiteral("MmsUsed"),    QStringLiteral("MmsSendAll"),  QStringLiteral("LoginCount"),
        QStringLiteral("LoginTime"),  QStringLiteral("CreateUser"),  QStringLiteral("CreateTime"),
        QStringLiteral("BZ"),         QStringLiteral("AccessGroup"),
    };
    return columns;
}

// The int32_t(...) conversions make copies, because a reference must not be bound to an unaligned
// member of the packed record.
AdoParams UserRowValues(const UserRecord& r)
{
    return {
        CAdoVariant(int32_t(r.UserID)),
        CAdoVariant(int32_t(r.CorpID)),
        Text(PRAVLEN_WIDE(r, UserRecord, UserType)),
        Text(PRAVLEN_WIDE(r, UserRecord, GroupID)),
        Text(PRAVLEN_WIDE(r, UserRecord, Name)),
        Text(PRAVLEN_WIDE(r, UserRecord, NickName)),
        Text(PRAVLEN_WIDE(r, UserRecord, Sex)),
        Date(PRAVLEN_SYSTEMTIME(r, UserRecord, Birthday)),
        Text(PRAVLEN_WIDE(r, UserRecord, Job)),
        Text(PRAVLEN_WIDE(r, UserRecord, Tel)),
        Text(PRAVLEN_WIDE(r, UserRecord, Fax)),
        Text(PRAVLEN_WIDE(r, UserRecord, Mobile)),
        Text(PRAVLEN_WIDE(r, UserRecord, Email)),
        Text(PRAVLEN_WIDE(r, UserRecord, QQ)),
        Text(PRAVLEN_WIDE(r, UserRecord, LoginName)),
        Text(PRAVLEN_WIDE(r, UserRecord, Passwd)),
        CAdoVariant(int32_t(r.PurviewType)),
        CAdoVariant(int32_t(r.Purview)),
        Text(PRAVLEN_WIDE(r, UserRecord, SMSNum)),
        CAdoVariant(int32_t(r.SMSUsed)),
        CAdoVariant(int32_t(r.SMSSendAll)),
        CAdoVariant(int32_t(r.MmsUsed)),
        CAdoVariant(int32_t(r.MmsSendAll)),
        CAdoVariant(int32_t(r.LoginCount)),
        Date(PRAVLEN_SYSTEMTIME(r, UserRecord, LoginTime)),
        Text(PRAVLEN_WIDE(r, UserRecord, CreateUser)),
        Date(PRAVLEN_SYSTEMTIME(r, UserRecord, CreateTime)),
        Text(PRAVLEN_WIDE(r, UserRecord, BZ)),
        CAdoVariant(int32_t(r.AccessGroup)),
    };
}

// Only inserts; rows already in the table are neither removed nor updated here. An empty piece
// returns 0 before the connection is looked at, so it succeeds even on a closed one.
int WriteUsers(CAdoConnection& connection, QByteArrayView records)
{
    const qsizetype count = records.size() / kUserRecordSize;
    if (count == 0)
        return 0;
    if (!connection.IsOpen())
        return -1;
    ado::ConnectionObject& db = *connection.Object();
    const QStringList& columns = UserColumns();
    const QString sql = QStringLiteral("INSERT INTO users (%1) VALUES (%2)")
                            .arg(columns.join(QLatin1Char(',')), QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    connection.SetLastSql(sql);
    CAdoTransaction transaction(connection);
    if (!transaction.IsOpen())
        return -1;
    // Lives outside the try so that the handler can finalize it when a record fails midway.
    sqlite3_stmt* stmt = nullptr;
    try {
        stmt = db.Prepare(sql);
        for (qsizetype i = 0; i < count; ++i) {
            // Dereferenced without a test, since the slice is exactly one record long and
            // ReadUserRecord refuses only shorter input.
            const UserRecord record = *ReadUserRecord(records.sliced(i * kUserRecordSize, kUserRecordSize));
            db.Bind(stmt, UserRowValues(record));
            if (sqlite3_step(stmt) != SQLITE_DONE)
                db.Fail(sqlite3_extended_errcode(db.Db()));
            // Makes the one prepared statement ready for the next record; its old bindings do not
            // matter, as each round supplies all 29 values anew.
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        // Keeps the handler from finalizing the statement a second time when the commit fails.
        stmt = nullptr;
        if (!transaction.Commit())
            throw CAdoError(QStringLiteral("commit failed"));
    } catch (const CAdoError& e) {
        if (stmt)
            sqlite3_finalize(stmt);
        transaction.Rollback();
        ado::LogSqlError(sql);
        ado::LogSqlError(QStringLiteral("Warning: 写入帐号列表失败. 错误信息: %1").arg(e.Message()));
        return -1;
    }
    return static_cast<int>(count);
}

// `handled` and the progress are set whether or not the rows were written. After piece 3 of 3
// Complete() is true even if `written` is -1, so a caller has to look at both.
UserListOutcome OnUserListReply(CAdoConnection& connection, QByteArrayView body, bool waiting, bool write)
{
    UserListOutcome outcome;
    if (!waiting)
        return outcome;
    const auto piece = ParseUserListReply(body);
    if (!piece)
        return outcome;
    outcome.handled = true;
    outcome.piecesDone = piece->piecesDone;
    outcome.piecesTotal = piece->piecesTotal;
    if (write)
        outcome.written = WriteUsers(connection, piece->records);
    return outcome;
}

}  // namespace localdata
