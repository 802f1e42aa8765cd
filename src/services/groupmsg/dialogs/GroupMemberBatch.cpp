/*
 * Builds the raw bodies of the member upload, reads the finished flag from a reply, and strips the
 * brackets from a signature.
 */
#include "services/groupmsg/dialogs/GroupMemberBatch.h"

#include "platform/RecordBytes.h"
#include <cstring>

namespace groupmsg {

QByteArray MakeMemberBatch(const MemberBatchHead& head, const std::vector<WLMemberEntry>& entries)
{
    const qsizetype n = qsizetype(entries.size());
    // The zero fill gives the head bytes that are not set below a defined value; 200 entries make
    // 92 + 200 * 136 = 27292 bytes.
    QByteArray body(kMemberBatchHead + n * qsizetype(sizeof(WLMemberEntry)), '\0');
    platform::PutInt32(body, 0, head.corpId);
    platform::PutInt32(body, 4, head.userId);
    platform::PutInt32(body, 8, head.groupId);
    platform::PutInt32(body, 12, head.detailKey);
    platform::PutInt32(body, 16, int32_t(n));
    platform::PutInt32(body, 20, head.operation);
    platform::PutInt32(body, 24, n == 0 ? 1 : 0);
    if (n > 0)
        std::memcpy(body.data() + kMemberBatchHead, entries.data(), size_t(n) * sizeof(WLMemberEntry));
    return body;
}

bool MemberReplyFinished(QByteArrayView body)
{
    // The flag takes bytes 28 to 31, so a body below 32 bytes cannot hold it.
    if (body.size() < 32)
        return false;
    int32_t v = 0;
    std::memcpy(&v, body.data() + 28, sizeof v);
    return v != 0;
}

QString ShortNameOf(const QString& signature)
{
    QString s = signature;
    for (const QString& mark : {QStringLiteral("["), QStringLiteral("]"), QStringLiteral("【"), QStringLiteral("】")})
        s.remove(mark);
    return s;
}

}  // namespace groupmsg
