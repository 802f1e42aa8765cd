/*
 * Turns the server's public-book replies into rows of the local table gaddress. A reply body goes
 * through ParsePublicBookPiece, which trusts the sent count only as far as the bytes reach, and
 * the piece it returns is read record by record through RecordAt. StorePublicBookRows then writes
 * the records in one transaction and reports how many were kept. A piece only views the body's
 * bytes, so the body has to stay alive until the rows are stored. The two builders of reply bodies
 * lay out the same head that the parser reads.
 */
#include "shell/postlogin/PublicBook.h"

#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"
#include "shell/WideField.h"

#include <algorithm>
#include <cstring>

namespace postlogin {
namespace {

// The columns a piece fills, in the order of the statement below.
enum Column { cUserID, cUserType, cGroupID, cName, cNickName, cSex, cBirthday, cLtd, cJob, cAddr, cTel, cFax,
              // The values serve as column indexes for PutCollect, from 0 for cUserID to 16 for
              // cBZ, which makes cColumns the count, 17. A column added here must be added at the
              // same place in the select list.
              cMobile, cEmail, cQQ, cCreateTime, cBZ, cColumns };

// The condition is never true, so opening the set loads no existing row and only supplies the
// columns that AddNew fills.
const QString kInsertShape = QStringLiteral(
    "select UserID, UserType, GroupID, Name, NickName, Sex, Birthday, Ltd, Job, Addr, Tel, Fax, Mobile, Email, "
    "QQ, CreateTime, BZ from gaddress where 0=1");

// Only these exact values are results. Any other negative count passes on as a record count, which
// the parser treats as 0.
bool IsResult(int32_t count)
{
    return count == kMigrationNeeded || count == kMigrationDone || count == kAllowedGroupDeleted;
}

// Copies the bytes because the position in the body need not be aligned for an int32_t. There is
// no range check here: the caller makes sure that at + 4 bytes exist.
int32_t ReadInt(QByteArrayView body, qsizetype at)
{
    int32_t v;
    std::memcpy(&v, body.data() + at, sizeof v);
    return v;
}

}  // namespace

// The record starts as zeros, so the 128 reserved bytes go out as zeros.
QByteArray MakePublicBookSyncRequest(int32_t corpId, int32_t mode)
{
    auto request = platform::ZeroRecord<PublicBookSyncRequest>();
    request.CorpID = corpId;
    request.Mode = mode;
    return platform::RecordBytes(request);
}

GAddressRecord RecordAt(const PublicBookPiece& piece, int i)
{
    // The slice is exactly one record long, which the unchecked dereference relies on. The record
    // is returned by value and may outlive the body.
    return *ReadGAddressRecord(piece.records.sliced(qsizetype(i) * kGAddressRecordSize, kGAddressRecordSize));
}

std::optional<PublicBookPiece> ParsePublicBookPiece(QByteArrayView body)
{
    // The four numbers before AllowedGroupUserID's end are not all needed: the first check covers
    // bytes 0 to 27, up to and including the count. A 28-byte body with count -101 is a valid
    // result, while the same body with count 5 fails the check for the 224-byte head below.
    constexpr qsizetype kNumbersEnd = offsetof(PublicBookReplyHead, AllowedGroupUserID);
    if (body.size() < kNumbersEnd)
        return std::nullopt;
    PublicBookPiece piece;
    piece.piecesDone = ReadInt(body, offsetof(PublicBookReplyHead, PiecesDone));
    piece.piecesTotal = ReadInt(body, offsetof(PublicBookReplyHead, PiecesTotal));
    piece.count = ReadInt(body, offsetof(PublicBookReplyHead, Count));
    piece.isResult = IsResult(piece.count);
    // A result leaves here with the group fields and the records at their defaults, so nothing
    // after the count is read.
    if (piece.isResult)
        return piece;
    if (body.size() < kPublicBookHeadSize)
        return std::nullopt;
    const auto head = *platform::ReadRecord<PublicBookReplyHead>(body);
    piece.allowedGroupUserId = head.AllowedGroupUserID;
    piece.allowedGroupCode = shell::GetWide(head.AllowedGroupCode).left(kGroupCodeChars);
    // Only whole records count. With a body of 3356 bytes and a count of 3, room is (3356 - 224) /
    // 1316 = 2, so recordCount becomes 2 and shortBody is set. A negative count gives wanted 0, no
    // records and no short body.
    const qsizetype room = (body.size() - kPublicBookHeadSize) / kGAddressRecordSize;
    const qsizetype wanted = std::max<int32_t>(piece.count, 0);
    piece.recordCount = static_cast<int>(std::min(room, wanted));
    piece.shortBody = room < wanted;
    piece.records = body.sliced(kPublicBookHeadSize, qsizetype(piece.recordCount) * kGAddressRecordSize);
    return piece;
}

QByteArray MakePublicBookPiece(int32_t piecesDone, int32_t piecesTotal, int32_t allowedGroupUserId,
                               const QString& allowedGroupCode, const QByteArray& records)
{
    auto head = platform::ZeroRecord<PublicBookReplyHead>();
    head.PiecesDone = piecesDone;
    head.PiecesTotal = piecesTotal;
    // The count is derived from the byte length, so records should be a whole number of 1316-byte
    // records: 2632 bytes give 2.
    head.Count = static_cast<int32_t>(records.size() / kGAddressRecordSize);
    head.AllowedGroupUserID = allowedGroupUserId;
    shell::SetWide(head.AllowedGroupCode, allowedGroupCode.left(kGroupCodeChars));
    return platform::RecordBytes(head) + records;
}

QByteArray MakePublicBookResult(int32_t result)
{
    auto head = platform::ZeroRecord<PublicBookReplyHead>();
    // A result is sent as piece 1 of 1. The whole 224-byte head goes out, although the parser
    // needs only its first 28 bytes for a result.
    head.PiecesDone = 1;
    head.PiecesTotal = 1;
    head.Count = result;
    return platform::RecordBytes(head);
}

std::optional<QString> AllowedGroupNameIn(const PublicBookPiece& piece, int32_t allowedGroupUserId)
{
    // The loop does not stop at a match, so a later record with the same UserID replaces the name.
    // A match with an empty name still returns a value, which differs from finding no such record.
    std::optional<QString> name;
    for (int i = 0; !piece.isResult && i < piece.recordCount; ++i) {
        const GAddressRecord r = RecordAt(piece, i);
        if (r.UserID == allowedGroupUserId)
            name = shell::GetWide(r.Name);
    }
    return name;
}

StoreResult StorePublicBookRows(CAdoConnection& db, const PublicBookPiece& piece, int32_t allowedGroupUserId)
{
    StoreResult result;
    // Nothing to store is not a failure: both counters stay 0, but committed stays false too.
    if (piece.isResult || piece.recordCount <= 0)
        return result;
    // Rolled back when it leaves this function uncommitted. A piece whose transaction cannot
    // begin (the file held by another program) stores none of its rows: each would wait the busy
    // time alone, on the window's thread.
    // The cause is read where a step fails: a later step (the roll-back of a transaction the
    // database gave up) would put its own in its place.
    const auto noteFailure = [&db, &result] {
        if (result.failure.isEmpty())
            result.failure = ado::ReasonOf(db);
    };
    // Declared before the record set, so on an early return the set is destroyed first and the
    // transaction rolls back after it.
    CAdoTransaction transaction(db);
    if (!transaction.IsOpen()) {
        result.failed = piece.recordCount;
        noteFailure();
        return result;
    }
    CAdoRecordSet rs(&db);
    if (!rs.Open(kInsertShape, adCmdText, adOpenStatic, adLockOptimistic)) {
        result.failed = piece.recordCount;
        noteFailure();
        return result;
    }
    auto text = [](const auto& field) { return CAdoVariant(shell::GetWide(field)); };
    // A time that does not convert to a valid date is stored as null, so it does not cost the
    // whole row.
    auto date = [](const SYSTEMTIME& st) {
        const COleDateTime when(st);
        return when.GetStatus() == COleDateTime::valid ? CAdoVariant(when) : CAdoVariant(nullptr);
    };
    for (int i = 0; i < piece.recordCount; ++i) {
        const GAddressRecord r = RecordAt(piece, i);
        if (!rs.AddNew()) {   // the set takes no row any more: none of the rest is stored
            // With 10 records and a refusal at i = 7, the remaining 3 are added to failed. The
            // rows stored before that still go on to the commit.
            result.failed += piece.recordCount - i;
            noteFailure();
            break;
        }
        rs.PutCollect(cUserID, CAdoVariant(r.UserID));
        rs.PutCollect(cUserType, text(r.UserType));
        rs.PutCollect(cGroupID, text(r.GroupID));
        rs.PutCollect(cName, text(r.Name));
        rs.PutCollect(cNickName, text(r.NickName));
        rs.PutCollect(cSex, text(r.Sex));
        rs.PutCollect(cBirthday, date(r.Birthday));
        rs.PutCollect(cLtd, text(r.LTD));
        rs.PutCollect(cJob, text(r.Job));
        rs.PutCollect(cAddr, text(r.Addr));
        rs.PutCollect(cTel, text(r.Tel));
        rs.PutCollect(cFax, text(r.Fax));
        rs.PutCollect(cMobile, text(r.Mobile));
        rs.PutCollect(cEmail, text(r.Email));
        rs.PutCollect(cQQ, text(r.QQ));
        rs.PutCollect(cCreateTime, date(r.CreateTime));
        rs.PutCollect(cBZ, text(r.BZ));
        if (rs.Update()) {
            ++result.stored;
        } else {
            // A refused row is only counted and the loop goes on with the next one. From here on,
            // stored and failed together always add up to recordCount.
            ++result.failed;
            noteFailure();
        }
    }
    rs.Close();
    // The name is taken from the received piece, not from the table, so it is reported even when
    // the rows were not kept.
    if (const std::optional<QString> name = AllowedGroupNameIn(piece, allowedGroupUserId)) {
        result.allowedGroupSeen = true;
        result.allowedGroupName = *name;
    }
    // A failed commit (or a transaction the database rolled back by itself on a failed write,
    // after which every later write is refused) keeps none of the piece's rows.
    result.committed = transaction.Commit();
    if (!result.committed) {
        noteFailure();
        // With 8 rows stored and 2 failed, a failed commit turns the result into 0 stored and 10
        // failed, which keeps the sum equal to recordCount.
        result.failed += result.stored;
        result.stored = 0;
    }
    return result;
}

}  // namespace postlogin
