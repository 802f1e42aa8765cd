#pragma once
// The packets of one call: the caller look-up (2072) and the call record the platform stores
// (2073), their replies, and the rules that turn a number from the box into the number of a
// call. The call-log pages read stored calls back in the same record layout.
//
// All records are packed little-endian; wide fields are NUL-terminated UTF-16.
#include "devices/phonebox/CallRecords.h"
#include "platform/RecordBytes.h"
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace calls {

#pragma pack(push, 1)

// Request 2072, 216 bytes.
struct CallerLookupRequest {
    int32_t CorpID;           // +0
    int32_t UserID;           // +4
    int32_t RequestID;        // +8   the pop-up's request id
    int32_t BookKind;         // +12  0 public, 1 private (also when no contact was found)
    int32_t ContactID;        // +16  0 none
    int32_t NewCaller;        // +20  1: no local contact and the enterprise asks the platform's book
    char16_t Number[96];      // +24
};

// Request 2073, 1804 bytes: a header, the call in the call-log layout, and zeros.
struct CallRecordRequest {
    int32_t CorpID;                     // +0
    int32_t UserID;                     // +4
    int32_t RequestID;                  // +8
    phonebox::_ANS_UBox_CallLog Call;   // +12  RecordID: the stored record id, 0 asks for a new one
    uint8_t Tail[128];                  // +1676
};

#pragma pack(pop)

static_assert(sizeof(CallerLookupRequest) == 216);
static_assert(offsetof(CallerLookupRequest, RequestID) == 8);
static_assert(offsetof(CallerLookupRequest, BookKind) == 12);
static_assert(offsetof(CallerLookupRequest, ContactID) == 16);
static_assert(offsetof(CallerLookupRequest, NewCaller) == 20);
static_assert(offsetof(CallerLookupRequest, Number) == 24);
static_assert(sizeof(CallRecordRequest) == 1804);
static_assert(offsetof(CallRecordRequest, Call) == phonebox::kStoreCallHeaderBytes);
static_assert(offsetof(CallRecordRequest, Call) + offsetof(phonebox::_ANS_UBox_CallLog, LoginName) == 24);
static_assert(offsetof(CallRecordRequest, Call) + offsetof(phonebox::_ANS_UBox_CallLog, Answered) == 88);
static_assert(offsetof(CallRecordRequest, Call) + offsetof(phonebox::_ANS_UBox_CallLog, CallTime) == 96);
static_assert(offsetof(CallRecordRequest, Call) + offsetof(phonebox::_ANS_UBox_CallLog, Region) == 112);
static_assert(offsetof(CallRecordRequest, Call) + offsetof(phonebox::_ANS_UBox_CallLog, Number) == 176);
static_assert(offsetof(CallRecordRequest, Call) + offsetof(phonebox::_ANS_UBox_CallLog, CallType) == 240);
static_assert(offsetof(CallRecordRequest, Call) + offsetof(phonebox::_ANS_UBox_CallLog, Duration) == 304);
static_assert(offsetof(CallRecordRequest, Call) + offsetof(phonebox::_ANS_UBox_CallLog, Notes) == 308);
static_assert(offsetof(CallRecordRequest, Call) + offsetof(phonebox::_ANS_UBox_CallLog, BookKind) == 1332);
static_assert(offsetof(CallRecordRequest, Call) + offsetof(phonebox::_ANS_UBox_CallLog, ContactName) == 1340);
static_assert(offsetof(CallRecordRequest, Call) + offsetof(phonebox::_ANS_UBox_CallLog, Company) == 1404);
static_assert(offsetof(CallRecordRequest, Tail) == 1676);

// The enterprise whose new callers are looked up in the platform's own book (+20 of 2072):
// setting "CallerBookEnterprise", 100000 when not set.
int32_t CallerBookEnterprise();

struct LookupFields {
    int32_t corpId = 0;
    int32_t userId = 0;
    int32_t requestId = 0;
    int32_t book = 1;        // 0 public, 1 private
    int32_t contactId = 0;
    bool found = false;      // a local contact was found
    QString number;
};
QByteArray MakeCallerLookup(const LookupFields& fields);

// Reply 2072.
struct CallerLookupReply {
    int32_t requestId = 0;
    bool known = false;      // the platform knows the contact
    QString region, name, company, job, mobile, tel, location;
    QStringList callTypes;
    std::vector<phonebox::_ANS_UBox_CallLog> history;
};
inline constexpr int kLookupReplyHeadBytes = 672;
// Nothing when the body is shorter than its head, or its counts are negative or name more
// entries than the body holds.
std::optional<CallerLookupReply> ReadCallerLookupReply(QByteArrayView body);

// Reply 2073: +0 result (1 stored), +12 request id, +16 record id.
struct CallRecordReply {
    int32_t result = 0;
    int32_t requestId = 0;
    int32_t recordId = 0;
};
std::optional<CallRecordReply> ReadCallRecordReply(QByteArrayView body);

// What a stored call carries; texts longer than a field are cut to it.
struct CallFields {
    int32_t corpId = 0;
    int32_t userId = 0;
    int32_t requestId = 0;
    int32_t recordId = 0;
    QString loginName;
    int32_t answered = 0;
    int32_t direction = 0;
    SYSTEMTIME callTime{};
    QString region;
    QString number;
    QString callType;        // only with includeDetails
    int32_t duration = 0;
    QString notes;           // only with includeDetails
    bool includeDetails = false;
    int32_t book = 0;
    int32_t contactId = 0;
    QString contactName;
    QString company;
};
QByteArray MakeCallRecord(const CallFields& fields);

// ---- Numbers.
// True for a number longer than 11 characters that begins with "12" to "19" (a mobile number
// with a country or carrier lead): no prefix is taken from its front.
bool KeepsWholeNumber(const QString& number);
// The number of a call as the box reported it: normalised; unless KeepsWholeNumber, the first
// of the comma-separated `prefixes` that the number is longer than and begins with is taken
// from its front; normalised again.
QString StripCallPrefix(const QString& number, const QString& prefixes);
// The digits the box dials for `number`: the local area code taken from its front when it is
// shorter than the number, then the first of the outgoing prefixes put in front.
QString DialDigits(const QString& number, const QString& localAreaCode, const QString& outgoingPrefixes);

// Gives out request ids that no two pop-ups of this run share: the tick count, or one more
// than the last id when the clock has not moved past it.
int32_t NextRequestId();

}  // namespace calls
