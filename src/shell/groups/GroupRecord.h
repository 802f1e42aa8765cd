#pragma once
// The wire records of a book group (the enterprise's account groups and every address book):
// GroupRecord, the body of a group move (requests 48 and 96) and the group replies 35, 36, 46
// and 47 as the function tree reads them. Little-endian, texts UTF-16LE zero-terminated in
// their fields, every byte after a terminator zero. Every field lies at its natural alignment,
// so the structs need no packing; read and write them by value.
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

static_assert(std::endian::native == std::endian::little, "records are little-endian");

// One group as it travels between a page, the group dialog and the server.
struct GroupRecord {
    char16_t GroupID[16];      // the group's code
    char16_t Name[16];
    int32_t UserID;            // the group row's id; 0 until the platform assigns one
    char16_t BZ[50];           // remark
    char16_t CreateUser[16];   // creator's user name
    SYSTEMTIME CreateTime;
};
static_assert(sizeof(GroupRecord) == 216);
static_assert(offsetof(GroupRecord, Name) == 32);
static_assert(offsetof(GroupRecord, UserID) == 64);
static_assert(offsetof(GroupRecord, BZ) == 68);
static_assert(offsetof(GroupRecord, CreateUser) == 168);
static_assert(offsetof(GroupRecord, CreateTime) == 200);

// Body of CMD_MOVE_PUBLIC_GROUP (48) and CMD_MOVE_USER_GROUP (96).
struct GroupMoveRequest {
    int32_t CorpID;
    char16_t OldGroupID[32];
    char16_t NewGroupID[32];
};
static_assert(sizeof(GroupMoveRequest) == 132);
static_assert(offsetof(GroupMoveRequest, OldGroupID) == 4);
static_assert(offsetof(GroupMoveRequest, NewGroupID) == 68);

QByteArray MakeGroupMoveRequest(int32_t corpId, const QString& oldCode, const QString& newCode);

// A group reply (35, 36, 46, 47) as the tree applies it: the node the request named, the
// group's UserID and either its new name and remark (35, 46) or its code (36, 47).
struct GroupReply {
    uint32_t code = 0;
    uint32_t node = 0;
    int32_t userId = 0;
    QString name;
    QString remark;
    QString groupCode;
    bool IsDelete() const { return code == 36 || code == 47; }
    bool IsPublic() const { return code == 46 || code == 47; }
};

// Nothing for other codes and for bodies too short for the fields the reply is read for.
std::optional<GroupReply> ParseGroupReply(uint32_t code, QByteArrayView body);

// The replies as the platform sends them: the request body without its first four bytes.
QByteArray MakeGroupModifyReply(bool publicBook, uint32_t node, const GroupRecord& group);
QByteArray MakeGroupDeleteReply(bool publicBook, uint32_t node, int32_t userId, const QString& groupCode);
