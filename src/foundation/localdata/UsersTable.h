#pragma once
// The local table users as the account-list download fills it: reply 30 brings the
// enterprise's accounts and account groups in pieces, each a list of UserRecord; every record
// becomes one row with all its columns.
#include "foundation/localdata/UserRecord.h"
#include "public/ado/AdoVariant.h"

#include <QByteArrayView>
#include <QStringList>

#include <cstdint>
#include <optional>

class CAdoConnection;

namespace localdata {

// Body of reply 30: +16 i32 pieces done, +20 i32 pieces in all, +24 i32 count, +28 the records.
struct UserListPiece {
    int32_t piecesDone = 0;
    int32_t piecesTotal = 0;
    int32_t count = 0;          // as the server sent it
    QByteArrayView records;     // the whole records the body really holds, at most `count`

    int RecordCount() const { return static_cast<int>(records.size() / kUserRecordSize); }
};
inline constexpr int kUserListHeadSize = 28;

// Nothing when the body is shorter than its head. Records the count promises but the body
// does not hold are left out; a negative count holds none.
std::optional<UserListPiece> ParseUserListReply(QByteArrayView body);

// The users columns a record fills, and their values for one record in that order (empty
// texts and all-zero dates as NULL).
const QStringList& UserColumns();
AdoParams UserRowValues(const UserRecord& record);

// Adds one row per record (records: a whole number of 685-byte records) in one transaction.
// Returns the rows added, or -1 when the transaction failed and nothing was added.
int WriteUsers(CAdoConnection& connection, QByteArrayView records);

// Reply 30 while the account list is awaited (`waiting`): the piece's rows are written and
// the progress is handed back. Outside a wait nothing is written (handled stays false); with
// `write` false (the database held by another program) the rows are not written either.
struct UserListOutcome {
    bool handled = false;       // a piece arrived during the wait
    int32_t piecesDone = 0;
    int32_t piecesTotal = 0;
    int written = 0;            // rows added (-1: the piece could not be written)
    bool Complete() const { return handled && piecesDone >= piecesTotal; }
};
UserListOutcome OnUserListReply(CAdoConnection& connection, QByteArrayView body, bool waiting, bool write = true);

}  // namespace localdata
