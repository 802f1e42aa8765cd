#include "services/whitelist/WhiteList.h"

#include "foundation/TextHelpers.h"
#include "platform/RecordBytes.h"
#include "services/blacklist/BackTable.h"

#include <algorithm>
#include <cstring>

namespace whitelist {

namespace {

int32_t IntAt(QByteArrayView body, qsizetype at)
{
    int32_t value = 0;
    std::memcpy(&value, body.data() + at, sizeof value);
    return value;
}

}  // namespace

QByteArray MakeQueryRequest(int32_t corpId, int32_t userId, int32_t mode, const QString& mobile)
{
    auto r = platform::ZeroRecord<WhiteQueryRequest>();
    r.Mode = mode;
    r.CorpID = corpId;
    r.UserID = userId;
    platform::WriteWide(r.Mobile, 32, mobile);
    return platform::RecordBytes(r);
}

QByteArray MakeEditRequest(int32_t corpId, int32_t userId, int32_t operation, int32_t recordKey, const QString& mobile)
{
    auto r = platform::ZeroRecord<WhiteEditRequest>();
    r.CorpID = corpId;
    r.UserID = userId;
    r.Operation = operation;
    r.RecordKey = recordKey;
    platform::WriteWide(r.Mobile, 32, mobile);
    return platform::RecordBytes(r);
}

QByteArray MakeUploadRequest(int32_t corpId, int32_t userId, bool reReport, int32_t total, int32_t first,
                             int32_t count, const CStringSort& numbers)
{
    count = std::clamp(count, 0, kUploadBatch);
    auto head = platform::ZeroRecord<WhiteUploadHead>();
    head.CorpID = corpId;
    head.UserID = userId;
    head.ReReport = reReport ? 1 : 0;
    head.Total = total;
    head.First = first;
    head.Count = count;
    QByteArray body = platform::RecordBytes(head);
    const qsizetype slot = kUploadNumberChars * qsizetype(sizeof(char16_t));
    body.resize(body.size() + count * slot, '\0');
    char* at = body.data() + sizeof(WhiteUploadHead);
    for (int i = 0; i < count; ++i, at += slot)
        platform::WriteWide(at, kUploadNumberChars, numbers.GetAt(first + i));
    return body;
}

std::optional<WhiteQueryReply> ReadQueryReply(QByteArrayView body)
{
    if (body.size() < kQueryReplyReadBytes)
        return std::nullopt;
    auto r = platform::ZeroRecord<WhiteQueryReply>();
    std::memcpy(&r, body.data(), size_t(std::min<qsizetype>(body.size(), sizeof r)));
    return r;
}

std::optional<WhiteEditReply> ReadEditReply(QByteArrayView body)
{
    if (body.size() < 100)
        return std::nullopt;
    return WhiteEditReply{IntAt(body, 0), IntAt(body, 4), IntAt(body, 88), IntAt(body, 92), IntAt(body, 96)};
}

std::optional<WhiteUploadReply> ReadUploadReply(QByteArrayView body)
{
    if (body.size() < 32)
        return std::nullopt;
    return WhiteUploadReply{IntAt(body, 0), IntAt(body, 16), IntAt(body, 24), IntAt(body, 28)};
}

QString CleanImportedNumber(QStringView raw)
{
    QString number;
    number.reserve(raw.size());
    for (const QChar c : raw) {
        switch (c.unicode()) {
        case u' ': case u'\r': case u'\n': case u'\t': case u'\'': case u'"': break;
        default: number.append(c);
        }
    }
    NormalizeMobile(&number);
    // An empty number, or one longer than its slot in the upload, cannot be reported.
    if (number.isEmpty() || number.size() >= kUploadNumberChars || !IsValidNumber(number))
        return {};
    return number;
}

bool UploadSet::Add(QStringView raw, CAdoConnection* blacklist)
{
    const QString number = CleanImportedNumber(raw);
    if (number.isEmpty())
        return false;
    if (blacklist && blacklist::IsBlacklisted(blacklist, number))
        return false;
    if (!m_numbers.Add(number))
        return false;
    ++m_count;
    return true;
}

}  // namespace whitelist
