#pragma once
// The contacts of the two customer books as they pass between their pages, their editors and
// the import wizard: CAddressRecord (the car-owner book, table caddress, 1784 bytes) and
// SAddressRecord (the member book, table saddress, 908 bytes). Texts are UTF-16 and
// zero-terminated in their fields; a date of all zero means no date.
#include "platform/SystemTime.h"

#include <cstddef>
#include <cstdint>

struct CAddressRecord {
    int32_t UserID;
    char16_t UserType[2];
    char16_t GroupID[16];
    char16_t Name[50];       // car owner
    char16_t CarNum[16];
    char16_t CarType[32];
    char16_t FDJNum[32];     // engine number
    char16_t DPNum[32];      // chassis number
    SYSTEMTIME BuyDate;
    SYSTEMTIME BXDate;       // insurance date
    SYSTEMTIME CreateTime;
    char16_t BZ[258];
    char16_t LXR[32];        // contact 1
    char16_t Addr[50];
    char16_t Corp[50];
    char16_t Postcode[10];
    char16_t Tel[32];
    char16_t Mobile[32];
    SYSTEMTIME Birthday;
    char16_t LXR2[32];       // contact 2
    char16_t Addr2[50];
    char16_t Corp2[50];
    char16_t Postcode2[10];
    char16_t Tel2[32];
    char16_t Mobile2[32];
    SYSTEMTIME Birthday2;
};
static_assert(sizeof(CAddressRecord) == 1784);
static_assert(offsetof(CAddressRecord, Name) == 40);
static_assert(offsetof(CAddressRecord, BuyDate) == 364);
static_assert(offsetof(CAddressRecord, BZ) == 412);
static_assert(offsetof(CAddressRecord, LXR) == 928);
static_assert(offsetof(CAddressRecord, Corp) == 1092);
static_assert(offsetof(CAddressRecord, Mobile) == 1276);
static_assert(offsetof(CAddressRecord, Birthday) == 1340);
static_assert(offsetof(CAddressRecord, Corp2) == 1520);
static_assert(offsetof(CAddressRecord, Mobile2) == 1704);
static_assert(offsetof(CAddressRecord, Birthday2) == 1768);

struct SAddressRecord {
    int32_t UserID;
    char16_t UserType[2];
    char16_t GroupID[16];
    char16_t BH[16];         // customer number
    char16_t Name[32];
    char16_t NickName[32];
    char16_t Sex[8];
    SYSTEMTIME Birthday;
    SYSTEMTIME InDate;
    SYSTEMTIME OutDate;
    char16_t Tel[32];
    char16_t Mobile[16];
    char16_t Email[48];
    char16_t Addr[48];
    char16_t YWY[24];        // salesperson
    char16_t Price[16];
    char16_t BZ[130];
    SYSTEMTIME CreateTime;
};
static_assert(sizeof(SAddressRecord) == 908);
static_assert(offsetof(SAddressRecord, BH) == 40);
static_assert(offsetof(SAddressRecord, Name) == 72);
static_assert(offsetof(SAddressRecord, Sex) == 200);
static_assert(offsetof(SAddressRecord, Birthday) == 216);
static_assert(offsetof(SAddressRecord, Tel) == 264);
static_assert(offsetof(SAddressRecord, Mobile) == 328);
static_assert(offsetof(SAddressRecord, BZ) == 632);
static_assert(offsetof(SAddressRecord, CreateTime) == 892);
