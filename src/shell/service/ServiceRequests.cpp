/*
 * Translates between the side services' raw message bodies and plain values. The parsing half
 * reads integers and text at fixed byte offsets, or cuts a fixed-size record out of a reply. The
 * building half starts from a zero-filled array of the full request size and writes fields into
 * it, so bytes it does not set go out as zero. The signed page address is put together here too,
 * from IDs, a time stamp and an MD5 key. No state is kept between calls.
 */
#include "shell/service/ServiceRequests.h"

#include "foundation/MD5.h"
#include "platform/Config.h"
#include "platform/RecordBytes.h"
#include "shell/replies/FrameReplies.h"

#include <algorithm>
#include <cstring>

namespace service {

namespace {

// Copies four bytes in the machine's own order, so `at` needs no alignment. The caller must have
// sized the body to hold at + 4 bytes.
void PutInt(QByteArray& body, qsizetype at, int32_t value)
{
    std::memcpy(body.data() + at, &value, 4);
}

QByteArray Leading(QByteArrayView body, int bytes)
{
    QByteArray record(bytes, '\0');
    // Copies whichever is shorter: a 100-byte body fills the first 100 bytes and the rest keep
    // their zeros, while a longer body is cut at `bytes`.
    std::memcpy(record.data(), body.data(), size_t(std::min<qsizetype>(body.size(), bytes)));
    return record;
}

}  // namespace

QString Md5HexOfText(const QString& text, bool lower)
{
    const QString digest = CMD5::GetMD5(text);
    return lower ? digest.toLower() : digest.toUpper();
}

CommendResult ParseCommendResult(QByteArrayView body)
{
    return {platform::ReadInt32(body, 0), platform::ReadInt32(body, 136)};
}

CommendMessage CommendResultMessage(const CommendResult& result)
{
    // Only status 1 counts as success; 0, which a default CommendResult holds, gives the failure
    // text and the warning icon.
    const bool ok = result.status == 1;
    const QString caption = ok ? QStringLiteral("成功") : QStringLiteral("失败");
    if (result.kind == 1)
        return {ok ? QStringLiteral("你的兑换礼品已成功登记，稍后会有专人与你联系。非常感谢你对Selvary的支持！")
                   : QStringLiteral("你的兑换礼品登记失败，请与管理员联系！"),
                caption, ok};
    return {ok ? QStringLiteral("你的推荐客户已成功登记，非常感谢你对Selvary的支持！")
               : QStringLiteral("你的推荐客户登记失败，请与管理员联系！"),
            caption, ok};
}

CommendInfo ParseCommendInfo(QByteArrayView body)
{
    // The address runs to the record's end: (644 - 328) / 2 characters.
    return {platform::ReadInt32(body, 324), replies::TextAt(body, 328, (kCommendRecordBytes - 328) / 2)};
}

QByteArray CommendRecord(QByteArrayView body)
{
    return Leading(body, kCommendRecordBytes);
}

QString SignedPageTimeStamp(const QDateTime& now)
{
    // Fixed-width digits without separators: 2 January 2024, 03:04:05 becomes 20240102030405.
    return now.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString SignedPageUrl(const QString& address, int32_t userId, int32_t corpId, const QString& timeStamp,
                      const QString& secret)
{
    // The hash takes the enterprise ID first although the address lists the user ID first.
    // Enterprise 12, user 345 and stamp 20240102030405 hash as "1234520240102030405" followed by
    // the secret. The same stamp must go into the address, or the key no longer matches it.
    const QString key =
        Md5HexOfText(QString::number(corpId) + QString::number(userId) + timeStamp + secret, true);
    // Key and stamp go in through one two-argument call, so neither text is searched for place
    // markers.
    return address + QStringLiteral("?UserID=%1&CorpID=%2&key=%3&timestamp=%4").arg(userId).arg(corpId).arg(key, timeStamp);
}

QString LinkSigningSecret()
{
    return platform::Config::Value(QStringLiteral("LinkSigningSecret"), QStringLiteral("Kv7#pQ2zW")).toString();
}

QString RegionText(QByteArrayView body)
{
    return replies::TextAt(body, 256, (body.size() - 256) / 2);
}

QString PhoneAssistantAddress(QByteArrayView body)
{
    return replies::TextAt(body, 8, (body.size() - 8) / 2);
}

int32_t CallRecordId(QByteArrayView body)
{
    return platform::ReadInt32(body, 12);
}

int32_t CallTypesStored(QByteArrayView body)
{
    return platform::ReadInt32(body, 8);
}

int32_t WhiteListStatus(QByteArrayView body)
{
    return platform::ReadInt32(body, 0);
}

QByteArray WhiteListRecord(QByteArrayView body)
{
    return Leading(body, kWhiteListRecordBytes);
}

QByteArray MakeGiftRequest(int32_t corpId, int32_t userId, const QString& giftName, int32_t points,
                           const SYSTEMTIME& now)
{
    QByteArray body(kGiftRequestBytes, '\0');
    PutInt(body, 0, 1);
    PutInt(body, 136, 1);
    PutInt(body, 140, corpId);
    PutInt(body, 144, userId);
    platform::WriteWide(body.data() + 536, kGiftNameChars, giftName);
    // The points go out negated: a gift of 500 points is written as -500.
    PutInt(body, 1564, -points);
    std::memcpy(body.data() + 2080, &now, sizeof now);
    return body;
}

QByteArray MakeCallTypesRequest(int32_t corpId, int32_t userId, const QStringList& names)
{
    const auto n = static_cast<int32_t>(names.size());
    // Two names give 140 + 2 x 196 = 532 bytes, with entries at 140 and 336; the second name then
    // starts at 340 and its position, 1, is at 404.
    QByteArray body(kCallTypeHeadBytes + kCallTypeEntryBytes * qsizetype(n), '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, userId);
    PutInt(body, 8, n);
    for (int32_t i = 0; i < n; ++i) {
        const qsizetype at = kCallTypeHeadBytes + kCallTypeEntryBytes * qsizetype(i);
        platform::WriteWide(body.data() + at + 4, 32, names[i]);
        PutInt(body, at + 68, i);
    }
    return body;
}

QByteArray MakeFeedbackRequest(int32_t corpId, int32_t userId, const QString& displayName, const QString& userName,
                               const Feedback& form)
{
    QByteArray body(kFeedbackRequestBytes, '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, userId);
    // The fields lie end to end at two bytes a character: 8 + 64 x 2 = 136 is where the next one
    // starts, and the last ends at 552 + 512 x 2 = 1576, the request's size. Changing one length
    // moves every field behind it.
    const struct {
        qsizetype at;
        size_t chars;
        const QString& text;
    } fields[] = {{8, 64, displayName}, {136, 64, userName}, {264, 16, form.type}, {296, 32, form.name},
                  {360, 32, form.phone}, {424, 64, form.email}, {552, 512, form.description}};
    for (const auto& f : fields)
        platform::WriteWide(body.data() + f.at, f.chars, f.text);
    return body;
}

bool FeedbackAccepted(QByteArrayView body)
{
    return platform::ReadInt32(body, 0) != 0;
}

}  // namespace service
