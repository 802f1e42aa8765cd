#pragma once
// The referral programme's records: one referral or gift redemption (2364 bytes), the gift
// list entry (396 bytes), the requests 2005, 2010 and 2007 and the list replies 2005 and 2010.
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace small {

#pragma pack(push, 1)
struct CommendRecord {
    int32_t ID;
    int32_t Kind;        // 1 gift redemption, else referral
    int32_t CorpID;
    int32_t UserID;
    int32_t State;       // 1 正在处理, 2 已成交, 3 无法成交, else 提交成功
    uint8_t Reserved1[64];
    char16_t Name[32];
    char16_t Phone[32];
    char16_t Mobile[32];
    char16_t Email[64];
    char16_t CustomerCorp[64];   // the gift's name in a redemption
    char16_t ContactName[32];
    char16_t ContactPhone[32];
    char16_t ContactMobile[32];
    char16_t ContactEmail[64];
    char16_t Needs[200];
    uint8_t Reserved2[180];
    int32_t Points;
    uint8_t Reserved3[512];
    SYSTEMTIME Submitted;
    uint8_t Reserved4[400];
};
struct GiftRecord {
    int32_t ID;
    int32_t Reserved1;
    char16_t Name[64];
    int32_t Points;
    uint8_t Reserved2[256];
};
#pragma pack(pop)
static_assert(sizeof(CommendRecord) == 2364);
static_assert(offsetof(CommendRecord, State) == 16);
static_assert(offsetof(CommendRecord, Name) == 84);
static_assert(offsetof(CommendRecord, Phone) == 148);
static_assert(offsetof(CommendRecord, Mobile) == 212);
static_assert(offsetof(CommendRecord, Email) == 276);
static_assert(offsetof(CommendRecord, CustomerCorp) == 404);
static_assert(offsetof(CommendRecord, ContactName) == 532);
static_assert(offsetof(CommendRecord, ContactPhone) == 596);
static_assert(offsetof(CommendRecord, ContactMobile) == 660);
static_assert(offsetof(CommendRecord, ContactEmail) == 724);
static_assert(offsetof(CommendRecord, Needs) == 852);
static_assert(offsetof(CommendRecord, Points) == 1432);
static_assert(offsetof(CommendRecord, Submitted) == 1948);
static_assert(sizeof(GiftRecord) == 396);
static_assert(offsetof(GiftRecord, Name) == 8);
static_assert(offsetof(GiftRecord, Points) == 136);

inline constexpr int kListRequestBytes = 136;
inline constexpr int kCommendRequestBytes = 2496;
inline constexpr int kCommendRecordAt = 132;
inline constexpr int kListHeadBytes = 136;

// 2005 and 2010: the user ID at +4, the rest zero.
QByteArray MakeListRequest(int32_t userId);
// 2007: +0 1, the record at +132.
QByteArray MakeCommendRequest(const CommendRecord& record);

// Replies 2005 and 2010: the balance and as many of the counted entries as the body holds whole.
struct ReferralList {
    int32_t balance = 0;
    std::vector<CommendRecord> records;
};
ReferralList ReadReferralList(QByteArrayView body);
struct GiftList {
    int32_t balance = 0;
    std::vector<GiftRecord> gifts;
};
GiftList ReadGiftList(QByteArrayView body);

QString KindText(int32_t kind);
QString StateText(int32_t state);

}  // namespace small
