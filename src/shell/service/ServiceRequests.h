#pragma once
// The side services' replies that the main frame handles (referrals and points, gifts, signed
// web pages, call types, the white list) and the requests it builds for them, and the
// feedback form's request 83.
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace service {

// MD5 of the text in the ANSI code page as 32 hex digits, lower case when `lower`.
QString Md5HexOfText(const QString& text, bool lower);

// ---- Replies.
// 2007: +0 status (1 = registered), +136 kind (1 = gift redemption, else referral).
struct CommendResult {
    int32_t status = 0;
    int32_t kind = 0;
};
CommendResult ParseCommendResult(QByteArrayView body);
// The box a 2007 shows: text, caption, information (true) or warning.
struct CommendMessage {
    QString text;
    QString caption;
    bool information = false;
};
CommendMessage CommendResultMessage(const CommendResult& result);

// 2011: the 644-byte referral-programme record; +324 web-page flag, +328 the page's address.
inline constexpr int kCommendRecordBytes = 644;
struct CommendInfo {
    int32_t webPage = 0;
    QString address;
};
CommendInfo ParseCommendInfo(QByteArrayView body);
// The record a referral dialog gets: the body's first 644 bytes, zero-filled when shorter.
QByteArray CommendRecord(QByteArrayView body);

// The signed referral page: address + "?UserID=%d&CorpID=%d&key=%s&timestamp=%s", the key
// the lower-case MD5 of enterprise ID, user ID, time stamp and the secret.
QString SignedPageTimeStamp(const QDateTime& now);
QString SignedPageUrl(const QString& address, int32_t userId, int32_t corpId, const QString& timeStamp,
                      const QString& secret);
// The 9-character secret shared with the platform's web side (setting "LinkSigningSecret").
QString LinkSigningSecret();

// 2014: +256 the region text. 2070: +8 the web page's address.
QString RegionText(QByteArrayView body);
QString PhoneAssistantAddress(QByteArrayView body);
// 2073: +12 the request ID of the call pop-up. 2080: +8 the number of call types stored. 2118: +0 status.
int32_t CallRecordId(QByteArrayView body);
int32_t CallTypesStored(QByteArrayView body);
int32_t WhiteListStatus(QByteArrayView body);
// The white-list record of reply 2118: its first 308 bytes, zero-filled when shorter.
inline constexpr int kWhiteListRecordBytes = 308;
QByteArray WhiteListRecord(QByteArrayView body);

// ---- Requests.
// 2007 for a gift (2496 bytes): +0 1, +136 1, +140 enterprise ID, +144 user ID, +536 the
// gift's name, +1564 minus the gift's points, +2080 the local time.
inline constexpr int kGiftRequestBytes = 2496;
inline constexpr int kGiftNameChars = 64;
QByteArray MakeGiftRequest(int32_t corpId, int32_t userId, const QString& giftName, int32_t points,
                           const SYSTEMTIME& now);
// 2080 (140 + 196 x n bytes): enterprise ID, user ID, n; from +140 the entries: +4 the
// type's name (wchar[32]), +68 its position.
inline constexpr int kCallTypeHeadBytes = 140;
inline constexpr int kCallTypeEntryBytes = 196;
QByteArray MakeCallTypesRequest(int32_t corpId, int32_t userId, const QStringList& names);

// 83 (1576 bytes): the feedback form.
struct Feedback {
    QString type;
    QString name;
    QString phone;
    QString email;
    QString description;
};
inline constexpr int kFeedbackRequestBytes = 1576;
QByteArray MakeFeedbackRequest(int32_t corpId, int32_t userId, const QString& displayName, const QString& userName,
                               const Feedback& form);
// Reply 83: +0 not 0 = accepted.
bool FeedbackAccepted(QByteArrayView body);

}  // namespace service
