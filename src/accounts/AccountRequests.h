#pragma once
// The account requests of the accounts page, the account editor and the batch quota
// (31 modify, 32 add, 33 delete, 34 add group, 135 move, 2151 quotas), their replies as the
// page reads them, and the writers of the local table users that the replies drive.
// Little-endian, texts UTF-16LE zero-terminated in their fields; replies are length-checked
// before any field is read.
#include "foundation/localdata/UserRecord.h"
#include "shell/groups/GroupRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>

class CAdoConnection;

namespace accounts {

#pragma pack(push, 1)
struct ModifyUserRequest {        // 31
    int32_t CorpID;
    int32_t Row;                  // index of the account's row in the list, echoed back
    int32_t One;                  // 1
    UserRecord User;
};
struct AddUserRequest {           // 32
    int32_t Count;                // 1
    UserRecord User;
};
struct DeleteSlot {               // 33, one per selected row
    int32_t UserID;               // 0 for a row the user declined
    int32_t Row;                  // -1 for a row the user declined
};
struct AddGroupRequest {          // 34
    int32_t CorpID;
    int32_t One;
    GroupRecord Group;            // GroupID = the parent's code
};
struct MoveUsersHead {            // 135, followed by one MoveUsersSlot per account
    int32_t Count;
    char16_t GroupID[64];
};
struct MoveUsersSlot {
    int32_t UserID;
    uint8_t Zero[16];
};
struct SetQuotasRequest {         // 2151
    int32_t CorpID;
    int32_t UserID;               // the logged-in account
    uint32_t Node;                // live-item id of the tree node
    char16_t GroupID[64];         // empty = the whole enterprise
    int32_t SMSUsed;              // -1 = unchanged
    int32_t MmsUsed;              // -1 = unchanged
    uint8_t Zero[256];
};
#pragma pack(pop)

static_assert(sizeof(ModifyUserRequest) == 697);
static_assert(offsetof(ModifyUserRequest, Row) == 4);
static_assert(offsetof(ModifyUserRequest, One) == 8);
static_assert(offsetof(ModifyUserRequest, User) == 12);
static_assert(sizeof(AddUserRequest) == 689);
static_assert(offsetof(AddUserRequest, User) == 4);
static_assert(sizeof(DeleteSlot) == 8);
static_assert(sizeof(AddGroupRequest) == 224);
static_assert(offsetof(AddGroupRequest, Group) == 8);
static_assert(sizeof(MoveUsersHead) == 132);
static_assert(offsetof(MoveUsersHead, GroupID) == 4);
static_assert(sizeof(MoveUsersSlot) == 20);
static_assert(sizeof(SetQuotasRequest) == 404);
static_assert(offsetof(SetQuotasRequest, Node) == 8);
static_assert(offsetof(SetQuotasRequest, GroupID) == 12);
static_assert(offsetof(SetQuotasRequest, SMSUsed) == 140);
static_assert(offsetof(SetQuotasRequest, MmsUsed) == 144);
static_assert(offsetof(SetQuotasRequest, Zero) == 148);

// Request bodies.
QByteArray MakeModifyUserRequest(int32_t corpId, int32_t row, const UserRecord& user);
QByteArray MakeAddUserRequest(const UserRecord& user);
QByteArray MakeDeleteUsersRequest(const QList<DeleteSlot>& entries);
QByteArray MakeAddGroupRequest(int32_t corpId, const GroupRecord& group);
QByteArray MakeMoveUsersRequest(const QString& groupId, const QList<int32_t>& userIds);
QByteArray MakeSetQuotasRequest(int32_t corpId, int32_t userId, uint32_t node, const QString& groupId,
                                int32_t smsQuota, int32_t mmsQuota);

// Replies. Nothing when the body is shorter than the fields read.
struct ModifyUserReply {          // 31: +0 row, +4 result (1 = changed), +8 the record
    int32_t row = 0;
    int32_t result = 0;
    UserRecord user{};
    bool Accepted() const { return result == 1; }
};
std::optional<ModifyUserReply> ParseModifyUserReply(QByteArrayView body);

struct AddUserReply {             // 32: +0 result, +4 the stored record
    int32_t result = 0;
    UserRecord user{};
    bool Accepted() const { return result == 1 && user.UserID > 0; }
};
std::optional<AddUserReply> ParseAddUserReply(QByteArrayView body);

// 33: the entries the body really holds (at most the count it names; a negative count holds
// none).
QList<DeleteSlot> ParseDeleteUsersReply(QByteArrayView body);

struct AddGroupReply {            // 34: +0 result, +4 the new group
    int32_t result = 0;
    GroupRecord group{};
    bool Accepted() const { return result == 1 && group.UserID > 0; }
};
std::optional<AddGroupReply> ParseAddGroupReply(QByteArrayView body);

// 2151: +0 result, 0 = done.
std::optional<int32_t> ParseSetQuotasReply(QByteArrayView body);

// Writers of users. Every value is bound; each returns false when the statement failed.
bool UpdateUserRow(CAdoConnection& connection, const UserRecord& user);     // reply 31
bool InsertUserRow(CAdoConnection& connection, const UserRecord& user);     // reply 32
bool DeleteUserRow(CAdoConnection& connection, int32_t userId);             // reply 33
bool InsertGroupRow(CAdoConnection& connection, int32_t corpId, const GroupRecord& group);  // reply 34
bool MoveUserRows(CAdoConnection& connection, const QString& groupId, const QList<int32_t>& userIds);  // paste

// Password of a record: the plain text enciphered with the first 8 ANSI bytes of the login
// name as key, upper-case hex.
QString EncipherPassword(const QString& plain, const QString& loginName);
QString DecipherPassword(const QString& hex, const QString& loginName);

}  // namespace accounts
