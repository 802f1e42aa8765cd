#pragma once
// The stand-in's answer to the account-list request (code 30, body: the enterprise ID): every
// account of the enterprise in its table as a UserRecord, sent in pieces of at most
// `perPiece` records, each piece one reply 30 (+16 pieces done, +20 pieces in all, +24 count,
// +28 the records). An enterprise it does not know, or one without accounts, gets one empty
// piece; a request too short to hold the enterprise ID gets no answer.
#include "foundation/localdata/UserRecord.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <memory>

namespace standin {

class StandIn;
class LoginDirectory;
struct Enterprise;
struct LoginAccount;

inline constexpr int kUserListPieceRecords = 100;

// An account of the table as the server sends it (its password enciphered like the login's).
UserRecord ToUserRecord(const Enterprise& enterprise, const LoginAccount& account);
// The reply bodies for these records, in order.
QList<QByteArray> UserListBodies(int32_t corpId, const QList<UserRecord>& records, int perPiece = kUserListPieceRecords);

void InstallUserList(StandIn& server, std::shared_ptr<const LoginDirectory> directory,
                     int perPiece = kUserListPieceRecords);

}  // namespace standin
