/*
 * Turns the accounts of the login directory into user records and sends them as a numbered series
 * of pieces. A sync request names a corp id; the handler looks it up, converts each account with
 * ToUserRecord and lets UserListBodies do the splitting. The records are built anew for each
 * request.
 */
#include "standin/StandinUsers.h"
#include "platform/RecordBytes.h"

#include "platform/SystemTime.h"
#include "shell/login/LoginRecords.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"
#include "standin/StandinLogin.h"
#include "foundation/localdata/UsersTable.h"

#include <cstring>

namespace standin {
namespace {

// When the stand-in says its accounts were made.
const QDateTime kCreated(QDate(2020, 1, 1), QTime(9, 0));

}  // namespace

UserRecord ToUserRecord(const Enterprise& enterprise, const LoginAccount& account)
{
    UserRecord r = EmptyUserRecord();
    r.UserID = account.userId;
    r.CorpID = enterprise.corpId;
    PRAVLEN_SET_WIDE(r, UserRecord, UserType, QStringLiteral("1"));
    PRAVLEN_SET_WIDE(r, UserRecord, LoginName, account.user);
    // The field holds the hex text derived from login name and password, not the password as
    // typed.
    PRAVLEN_SET_WIDE(r, UserRecord, Passwd, login::LoginPasswordHex(account.user, account.password));
    PRAVLEN_SET_WIDE(r, UserRecord, Name, account.PersonName());
    r.CreateTime = platform::ToSystemTime(kCreated);
    r.PurviewType = account.role;
    r.Purview = static_cast<int32_t>(account.rights);
    PRAVLEN_SET_WIDE(r, UserRecord, SMSNum, account.serviceNumber);
    // Any negative credit is sent as -100, while 0 stays 0; the next line does the same.
    r.SMSUsed = account.userCredit < 0 ? -100 : account.userCredit;
    r.MmsUsed = account.mmsCredit < 0 ? -100 : account.mmsCredit;
    return r;
}

QList<QByteArray> UserListBodies(int32_t corpId, const QList<UserRecord>& records, int perPiece)
{
    // Also keeps the division below from dividing by zero.
    perPiece = std::max(perPiece, 1);
    // Rounds up, with at least one piece: 250 records at 100 each give (250 + 99) / 100 = 3, the
    // last holding 50. No records give a single piece with count 0.
    const int pieces = std::max<int>(1, int((records.size() + perPiece - 1) / perPiece));
    QList<QByteArray> bodies;
    for (int p = 0; p < pieces; ++p) {
        const int first = p * perPiece;
        const int count = std::max(0, std::min<int>(perPiece, int(records.size()) - first));
        // Zero-filled, so head bytes not written below, such as 4 to 15, go out as zero.
        QByteArray body(localdata::kUserListHeadSize + count * kUserRecordSize, '\0');
        platform::PutInt32(body, 0, corpId);
        platform::PutInt32(body, 16, p + 1);
        platform::PutInt32(body, 20, pieces);
        platform::PutInt32(body, 24, count);
        for (int i = 0; i < count; ++i)
            std::memcpy(body.data() + localdata::kUserListHeadSize + i * kUserRecordSize, &records[first + i],
                        kUserRecordSize);
        bodies.append(body);
    }
    return bodies;
}

void InstallUserList(StandIn& server, std::shared_ptr<const LoginDirectory> directory, int perPiece)
{
    server.SetHandler(CMD_SYNC_USERS, [directory, perPiece](StandIn&, const Request& request) {
        QList<Reply> replies;
        if (request.body.size() < qsizetype(sizeof(int32_t)))
            return replies;
        int32_t corpId;
        std::memcpy(&corpId, request.body.constData(), sizeof corpId);
        QList<UserRecord> records;
        // An unknown corp id leaves the list empty, so the reply is one empty piece carrying the
        // id that was asked for. Only a body under four bytes gets no reply.
        if (const Enterprise* enterprise = directory->FindEnterprise(corpId)) {
            for (const LoginAccount& account : enterprise->accounts)
                records.append(ToUserRecord(*enterprise, account));
        }
        for (QByteArray& body : UserListBodies(corpId, records, perPiece))
            replies.append(Reply::Packet(CMD_SYNC_USERS, std::move(body)));
        return replies;
    });
}

}  // namespace standin
