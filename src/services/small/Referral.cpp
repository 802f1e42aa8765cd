/*
 * Builds the request bodies of the referral programme and turns its list replies into records.
 * Both list readers share one template, which takes the entry count at +0, the balance at +4 and
 * the entries after the 136-byte head. Records are copied byte for byte, so the packed layouts in
 * the header are the wire format.
 */
#include "services/small/Referral.h"

#include "platform/RecordBytes.h"

#include <algorithm>
#include <cstring>

namespace small {

namespace {

int32_t IntAt(QByteArrayView body, qsizetype at)
{
    int32_t v = 0;
    // A body too short for the four bytes leaves v at 0, so a missing count or balance reads as
    // zero.
    if (body.size() >= at + 4)
        std::memcpy(&v, body.data() + at, 4);
    return v;
}

template <typename T>
std::vector<T> ReadEntries(QByteArrayView body, int32_t& balance)
{
    std::vector<T> out;
    balance = IntAt(body, 4);
    if (body.size() < kListHeadBytes)
        return out;
    const qsizetype room = (body.size() - kListHeadBytes) / qsizetype(sizeof(T));
    // The count in the body is held to what the body can hold whole: 5000 bytes leave 4864 after
    // the head, room for two records of 2364 even when the count says 10. A negative count gives
    // none.
    const qsizetype count = std::clamp<qsizetype>(IntAt(body, 0), 0, room);
    out.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        out.push_back(*platform::ReadRecord<T>(body.sliced(kListHeadBytes + i * qsizetype(sizeof(T)))));
    return out;
}

}  // namespace

QByteArray MakeListRequest(int32_t userId)
{
    QByteArray body(kListRequestBytes, '\0');
    std::memcpy(body.data() + 4, &userId, 4);
    return body;
}

QByteArray MakeCommendRequest(const CommendRecord& record)
{
    QByteArray body(kCommendRequestBytes, '\0');
    const int32_t one = 1;
    std::memcpy(body.data(), &one, 4);
    std::memcpy(body.data() + kCommendRecordAt, &record, sizeof record);
    return body;
}

ReferralList ReadReferralList(QByteArrayView body)
{
    ReferralList list;
    list.records = ReadEntries<CommendRecord>(body, list.balance);
    return list;
}

GiftList ReadGiftList(QByteArrayView body)
{
    GiftList list;
    list.gifts = ReadEntries<GiftRecord>(body, list.balance);
    return list;
}

QString KindText(int32_t kind)
{
    return kind == 1 ? QStringLiteral("兑换礼品") : QStringLiteral("推荐用户");
}

QString StateText(int32_t state)
{
    switch (state) {
    case 1: return QStringLiteral("正在处理");
    case 2: return QStringLiteral("已成交");
    case 3: return QStringLiteral("无法成交");
    default: return QStringLiteral("提交成功");
    }
}

}  // namespace small
