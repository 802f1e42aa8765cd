#pragma once
// The account information the platform keeps for the enterprise and the user (reply 37) and
// what the user may change of it (request 38): balances, service numbers, the expiry date,
// the account manager, the SMS signature and the two forwarding lists.
#include "platform/SystemTime.h"
#include "selfservice/ForwardUserRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace selfservice {

// Reply 37 up to its entries.
struct UserInfoHead {
    int32_t CorpID;                 // +0
    char16_t CorpName[50];          // +4
    char16_t CorpServiceNumber[16]; // +104
    int32_t CorpMmsBalance;         // +136
    int32_t CorpSmsBalance;         // +140
    int32_t UserID;                 // +144
    char16_t LoginName[16];         // +148
    char16_t UserName[16];          // +180
    char16_t UserServiceNumber[16]; // +212
    int32_t UserMmsBalance;         // +244  -100 = no limit
    int32_t UserSmsBalance;         // +248  -100 = no limit
    int32_t SignatureOn;            // +252
    char16_t Signature[30];         // +256  NUL-terminated when shorter than 30
    int32_t ForwardToCorpList;      // +316
    int32_t ForwardFlags;           // +320  bit 0 personal list, bit 1 only listed numbers, bit 2 long SMS
    int32_t CorpEntryCount;         // +324  E
    int32_t PersonalEntryCount;     // +328  P
};
static_assert(sizeof(UserInfoHead) == 332);
static_assert(offsetof(UserInfoHead, CorpServiceNumber) == 104);
static_assert(offsetof(UserInfoHead, CorpMmsBalance) == 136);
static_assert(offsetof(UserInfoHead, UserID) == 144);
static_assert(offsetof(UserInfoHead, LoginName) == 148);
static_assert(offsetof(UserInfoHead, UserName) == 180);
static_assert(offsetof(UserInfoHead, UserServiceNumber) == 212);
static_assert(offsetof(UserInfoHead, UserMmsBalance) == 244);
static_assert(offsetof(UserInfoHead, SignatureOn) == 252);
static_assert(offsetof(UserInfoHead, Signature) == 256);
static_assert(offsetof(UserInfoHead, ForwardToCorpList) == 316);
static_assert(offsetof(UserInfoHead, CorpEntryCount) == 324);

// What may follow the entries of reply 37.
struct UserInfoTail {
    SYSTEMTIME Expiry;              // +0
    char16_t Manager[4][16];        // +16, +48, +80, +112
};
static_assert(sizeof(UserInfoTail) == 144);
static_assert(offsetof(UserInfoTail, Manager) == 16);

// The head of request 38; the entries follow it.
struct UserInfoSettings {
    int32_t CorpID;                 // +0
    int32_t UserID;                 // +4
    int32_t SignatureOn;            // +8
    char16_t Signature[30];         // +12
    int32_t ForwardToCorpList;      // +72
    int32_t ForwardFlags;           // +76
    int32_t CorpEntryCount;         // +80
    int32_t PersonalEntryCount;     // +84
};
static_assert(sizeof(UserInfoSettings) == 88);
static_assert(offsetof(UserInfoSettings, Signature) == 12);
static_assert(offsetof(UserInfoSettings, ForwardToCorpList) == 72);
static_assert(offsetof(UserInfoSettings, CorpEntryCount) == 80);

inline constexpr int kSignatureChars = 30;
inline constexpr int32_t kNoLimit = -100;
enum : int32_t { FORWARD_PERSONAL = 0x1, FORWARD_LISTED_ONLY = 0x2, FORWARD_AS_LONG_SMS = 0x4 };

struct UserInfoReply {
    UserInfoHead head;
    std::vector<ForwardUserRecord> corpEntries;       // E, as many as the body holds
    std::vector<ForwardUserRecord> personalEntries;   // P, as many as the body holds after them
    std::optional<UserInfoTail> tail;                 // only when whole behind the entries
};

// Nothing when the body is shorter than the head.
std::optional<UserInfoReply> ReadUserInfoReply(QByteArrayView body);

// "%04d.%02d.%02d" of the expiry, or "无期限" when it is not a valid date.
QString ExpiryText(const SYSTEMTIME& expiry);
// "%d条"; a user balance of -100 reads "无限制" (the enterprise's is a number like any other).
QString BalanceText(int32_t balance, bool userBalance);
// The login name, with "/" and the user's name behind it when that is not empty.
QString LoginNameText(const UserInfoHead& head);
// Forwarding to the personal list needs a user service number longer than the enterprise's.
bool CanForwardToPersonalList(const UserInfoHead& head);

// Request 38: the settings followed by the enterprise rows, then the personal rows; the
// counts at +80 and +84 are set from the lists.
QByteArray MakeSetUserInfoRequest(UserInfoSettings settings, const std::vector<ForwardUserRecord>& corpEntries,
                                  const std::vector<ForwardUserRecord>& personalEntries);

}  // namespace selfservice
