#pragma once
// GAddressRecord: one row of the public address book as it travels between the client and the
// platform (1316 bytes, little-endian, texts UTF-16LE zero-terminated in their fields, every
// byte after a terminator zero). The same record carries a contact ("1") or a group ("0").
//
// Every field lies at its natural alignment, so the struct needs no packing; read and write
// it by value (ReadGAddressRecord / ToBytes), never by casting received bytes.
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

static_assert(std::endian::native == std::endian::little, "records are little-endian");

struct GAddressRecord {
    int32_t UserID;          // the server's row number; 0 in a request for a new row
    int32_t CorpID;          // enterprise ID where the sender fills it
    char16_t UserType[2];    // "1" contact, "0" group
    char16_t GroupID[16];    // group code
    char16_t Name[24];
    char16_t NickName[24];
    char16_t Sex[8];         // "男", "女" or empty
    SYSTEMTIME Birthday;     // all zero when not set
    char16_t LTD[50];        // company
    char16_t Job[32];
    char16_t Addr[50];
    char16_t Tel[32];
    char16_t Fax[32];
    char16_t Mobile[32];
    char16_t Email[64];
    char16_t QQ[48];
    SYSTEMTIME CreateTime;
    char16_t BZ[224];        // remark
};

static_assert(sizeof(GAddressRecord) == 1316);
static_assert(offsetof(GAddressRecord, CorpID) == 4);
static_assert(offsetof(GAddressRecord, UserType) == 8);
static_assert(offsetof(GAddressRecord, GroupID) == 12);
static_assert(offsetof(GAddressRecord, Name) == 44);
static_assert(offsetof(GAddressRecord, NickName) == 92);
static_assert(offsetof(GAddressRecord, Sex) == 140);
static_assert(offsetof(GAddressRecord, Birthday) == 156);
static_assert(offsetof(GAddressRecord, LTD) == 172);
static_assert(offsetof(GAddressRecord, Job) == 272);
static_assert(offsetof(GAddressRecord, Addr) == 336);
static_assert(offsetof(GAddressRecord, Tel) == 436);
static_assert(offsetof(GAddressRecord, Fax) == 500);
static_assert(offsetof(GAddressRecord, Mobile) == 564);
static_assert(offsetof(GAddressRecord, Email) == 628);
static_assert(offsetof(GAddressRecord, QQ) == 756);
static_assert(offsetof(GAddressRecord, CreateTime) == 852);
static_assert(offsetof(GAddressRecord, BZ) == 868);

inline constexpr int kGAddressRecordSize = sizeof(GAddressRecord);

// A zero-filled record.
GAddressRecord EmptyGAddressRecord();
// The record at the start of `bytes`; nothing when fewer than 1316 bytes are there.
std::optional<GAddressRecord> ReadGAddressRecord(QByteArrayView bytes);
QByteArray ToBytes(const GAddressRecord& record);
