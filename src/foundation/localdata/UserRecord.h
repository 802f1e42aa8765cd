#pragma once
// UserRecord: one login account or account group as the server exchanges it (685 bytes,
// packed, little-endian, texts UTF-16LE zero-terminated in their fields), and the rows of
// the local table users that mirror it, one column per named field.
//
// Text and date fields lie at odd offsets: read and write texts with PRAVLEN_WIDE /
// PRAVLEN_SET_WIDE (platform/RecordBytes.h) and dates with PRAVLEN_SYSTEMTIME /
// PRAVLEN_SET_SYSTEMTIME (platform/OleDateTime.h), never through a pointer or a reference to
// the member.
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

static_assert(std::endian::native == std::endian::little, "records are little-endian");

#pragma pack(push, 1)
struct UserRecord {
    uint8_t Reserved0;          // not interpreted; 0 in records the client builds
    int32_t UserID;             // 0 in a record still to be added
    int32_t CorpID;
    char16_t UserType[2];       // "1" account, "0" group row
    char16_t GroupID[16];       // an account's group code; a group row's own code
    char16_t LoginName[16];
    char16_t Passwd[40];        // CDes hex text, key = first 8 ANSI bytes of LoginName
    char16_t SMSNum[8];
    char16_t Name[16];
    char16_t NickName[16];
    char16_t Sex[8];
    SYSTEMTIME Birthday;        // all zero = no date
    char16_t Job[16];
    char16_t Tel[16];
    char16_t Fax[16];
    char16_t Mobile[16];
    char16_t Email[30];
    char16_t QQ[16];
    char16_t CreateUser[12];
    int32_t AccessGroup;        // public-book group the account is restricted to; <= 0 all
    SYSTEMTIME CreateTime;
    int32_t PurviewType;        // role: 0 system administrator ... 3 data entry, other: book only
    int32_t Purview;            // UserRights
    int32_t SMSUsed;            // SMS the account may still send; -100 unlimited
    int32_t SMSSendAll;
    int32_t MmsUsed;            // -100 unlimited
    int32_t MmsSendAll;
    int32_t Reserved557;
    int32_t Reserved561;
    int32_t LoginCount;
    SYSTEMTIME LoginTime;
    char16_t BZ[50];
};
#pragma pack(pop)

static_assert(sizeof(UserRecord) == 685);
static_assert(offsetof(UserRecord, UserID) == 1);
static_assert(offsetof(UserRecord, CorpID) == 5);
static_assert(offsetof(UserRecord, UserType) == 9);
static_assert(offsetof(UserRecord, GroupID) == 13);
static_assert(offsetof(UserRecord, LoginName) == 45);
static_assert(offsetof(UserRecord, Passwd) == 77);
static_assert(offsetof(UserRecord, SMSNum) == 157);
static_assert(offsetof(UserRecord, Name) == 173);
static_assert(offsetof(UserRecord, NickName) == 205);
static_assert(offsetof(UserRecord, Sex) == 237);
static_assert(offsetof(UserRecord, Birthday) == 253);
static_assert(offsetof(UserRecord, Job) == 269);
static_assert(offsetof(UserRecord, Tel) == 301);
static_assert(offsetof(UserRecord, Fax) == 333);
static_assert(offsetof(UserRecord, Mobile) == 365);
static_assert(offsetof(UserRecord, Email) == 397);
static_assert(offsetof(UserRecord, QQ) == 457);
static_assert(offsetof(UserRecord, CreateUser) == 489);
static_assert(offsetof(UserRecord, AccessGroup) == 513);
static_assert(offsetof(UserRecord, CreateTime) == 517);
static_assert(offsetof(UserRecord, PurviewType) == 533);
static_assert(offsetof(UserRecord, Purview) == 537);
static_assert(offsetof(UserRecord, SMSUsed) == 541);
static_assert(offsetof(UserRecord, SMSSendAll) == 545);
static_assert(offsetof(UserRecord, MmsUsed) == 549);
static_assert(offsetof(UserRecord, MmsSendAll) == 553);
static_assert(offsetof(UserRecord, Reserved557) == 557);
static_assert(offsetof(UserRecord, Reserved561) == 561);
static_assert(offsetof(UserRecord, LoginCount) == 565);
static_assert(offsetof(UserRecord, LoginTime) == 569);
static_assert(offsetof(UserRecord, BZ) == 585);

inline constexpr int kUserRecordSize = sizeof(UserRecord);

// A zero-filled record.
UserRecord EmptyUserRecord();
// The record at the start of `bytes`; nothing when fewer than 685 bytes are there.
std::optional<UserRecord> ReadUserRecord(QByteArrayView bytes);
QByteArray ToBytes(const UserRecord& record);
