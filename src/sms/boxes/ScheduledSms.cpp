/*
 * Converts between scheduled-message data and the byte layouts exchanged with the server, and
 * formats two list columns. Requests are built from fixed records, except the delete request,
 * whose length grows with its references. Readers treat the count in a body as a claim and cut it
 * to the whole records that fit. The functions share no state and may be called in any order.
 */
#include "sms/boxes/ScheduledSms.h"

#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"

#include <algorithm>
#include <cstring>

namespace sms::boxes {

namespace {
// Copies the bytes because `at` need not be aligned for an int32_t. The caller must have checked
// that four bytes exist there.
int32_t IntAt(QByteArrayView body, qsizetype at)
{
    int32_t v = 0;
    std::memcpy(&v, body.data() + at, 4);
    return v;
}
}  // namespace

std::optional<ScheduledListReply> ReadScheduledListReply(QByteArrayView body)
{
    const auto head = platform::ReadRecord<ScheduledListReplyHeader>(body);
    if (!head)
        return std::nullopt;
    ScheduledListReply reply;
    reply.done = head->Done;
    reply.total = head->Total;
    const qsizetype room = (body.size() - qsizetype(sizeof(ScheduledListReplyHeader))) / qsizetype(sizeof(ScheduledSmsRecord));
    // A negative count becomes 0 and a large one is cut. With 1416 bytes, 1404 follow the header,
    // which holds two records of 652, so a Count of 5 yields 2 rows.
    const qsizetype n = std::clamp<qsizetype>(head->Count, 0, room);
    reply.rows.resize(size_t(n));
    if (n)
        std::memcpy(reply.rows.data(), body.data() + sizeof(ScheduledListReplyHeader), size_t(n) * sizeof(ScheduledSmsRecord));
    return reply;
}

QByteArray MakeScheduledListRequest(int32_t corpId, int32_t userId)
{
    return platform::RecordBytes(ScheduledListRequest{corpId, userId});
}

QByteArray MakeScheduledDeleteRequest(int32_t corpId, int32_t userId, const std::vector<ScheduledRef>& refs)
{
    // Twelve bytes of head, then eight for each reference: three references make 36 bytes.
    QByteArray body(12 + 8 * qsizetype(refs.size()), '\0');
    const int32_t head[3] = {corpId, userId, int32_t(refs.size())};
    std::memcpy(body.data(), head, sizeof head);
    for (size_t i = 0; i < refs.size(); ++i) {
        const int32_t pair[2] = {refs[i].id, refs[i].row};
        std::memcpy(body.data() + 12 + 8 * i, pair, sizeof pair);
    }
    return body;
}

std::vector<ScheduledRef> ReadScheduledRefs(QByteArrayView body, qsizetype countOffset)
{
    std::vector<ScheduledRef> refs;
    // Without room for the count itself the result is empty, the same as for a count of 0.
    if (countOffset < 0 || body.size() < countOffset + 4)
        return refs;
    const qsizetype room = (body.size() - countOffset - 4) / 8;
    const qsizetype n = std::clamp<qsizetype>(IntAt(body, countOffset), 0, room);
    refs.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        // The pairs start right after the count: with countOffset 8, pair 0 is at 12 and pair 1 at
        // 20, matching MakeScheduledDeleteRequest.
        const qsizetype at = countOffset + 4 + 8 * i;
        refs.push_back({IntAt(body, at), IntAt(body, at + 4)});
    }
    return refs;
}

QByteArray MakeFindScheduledRequest(int32_t corpId, int32_t userId, const ScheduledSearch& search)
{
    auto r = platform::ZeroRecord<FindScheduledSmsRequest>();
    r.CorpID = corpId;
    r.UserID = userId;
    r.TimeType = search.timeType;
    // For time type 0 the start and end keep the zeros from ZeroRecord, whatever the search holds.
    if (search.timeType != 0) {
        PRAVLEN_SET_SYSTEMTIME(r, FindScheduledSmsRequest, Start, platform::ToSystemTime(search.start));
        PRAVLEN_SET_SYSTEMTIME(r, FindScheduledSmsRequest, End, platform::ToSystemTime(search.end));
    }
    // The limits of 12 and 20 characters are applied here, well below the field sizes, so callers
    // may pass longer text.
    PRAVLEN_SET_WIDE(r, FindScheduledSmsRequest, Mobile, search.mobile.left(12));
    PRAVLEN_SET_WIDE(r, FindScheduledSmsRequest, Msg, search.msg.left(20));
    return platform::RecordBytes(r);
}

QString ScheduledNumberText(const QString& mobile, const QString& name, bool hide)
{
    QString text = mobile;
    // Indexes 4 to 7 are masked: 12345678901 becomes 1234****901, while a number of nine
    // characters stays whole.
    if (hide && text.size() > 9) {
        for (int i = 4; i < 8; ++i)
            text[i] = QLatin1Char('*');
    }
    if (!name.isEmpty())
        text += QLatin1Char('-') + name;
    return text;
}

QString FormatRawTime(const SYSTEMTIME& t)
{
    return QString::asprintf("%04d.%02d.%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
}

}  // namespace sms::boxes
