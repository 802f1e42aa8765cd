/*
 * Packs the request for notices, unpacks the counted reply and derives what a list shows for each
 * notice: sender, date and whether it is new.
 */
#include "selfservice/NoticeRecords.h"

#include "platform/RecordBytes.h"

#include <QtEndian>

#include <algorithm>

namespace selfservice {

QByteArray MakeNoticesRequest(int32_t corpId, int32_t userId)
{
    QByteArray body(8, '\0');
    qToLittleEndian(corpId, body.data());
    qToLittleEndian(userId, body.data() + 4);
    return body;
}

std::vector<_ANS_Msg_SeeData> ReadNotices(QByteArrayView body)
{
    std::vector<_ANS_Msg_SeeData> out;
    if (body.size() < 4)
        return out;
    const int32_t count = qFromLittleEndian<int32_t>(body.data());
    const qsizetype room = (body.size() - 4) / qsizetype(sizeof(_ANS_Msg_SeeData));
    // The count is limited to the whole records present; a negative one gives none.
    const qsizetype n = std::clamp<qsizetype>(count, 0, room);
    out.reserve(size_t(n));
    // The result is dereferenced unchecked because n guarantees a full record at each offset.
    for (qsizetype i = 0; i < n; ++i)
        out.push_back(*platform::ReadRecord<_ANS_Msg_SeeData>(body.sliced(4 + i * qsizetype(sizeof(_ANS_Msg_SeeData)))));
    return out;
}

QString NoticeSenderText(const _ANS_Msg_SeeData& notice)
{
    // For these two kinds the Sender field is not read.
    if (notice.SenderKind == 0)
        return QStringLiteral("管理员");
    if (notice.SenderKind == -1)
        return QStringLiteral("所有");
    return PRAVLEN_WIDE(notice, _ANS_Msg_SeeData, Sender);
}

QString NoticeDateText(const _ANS_Msg_SeeData& notice)
{
    return QString::asprintf("%04d.%02d.%02d", notice.Date.wYear, notice.Date.wMonth, notice.Date.wDay);
}

bool IsNewNotice(const _ANS_Msg_SeeData& notice, int32_t ownUserId, int32_t lastOpenedId, const QDateTime& now)
{
    // A user's own notices do not count as new, nor do IDs up to the last opened one.
    if (notice.SenderID == ownUserId || notice.ID <= lastOpenedId)
        return false;
    const QDateTime date = platform::FromSystemTime(notice.Date);
    // A notice of 10 March 09:00 stops being new on 15 March at 09:00 exactly; one without a valid
    // date is not new.
    return date.isValid() && now < date.addDays(5);
}

}  // namespace selfservice
