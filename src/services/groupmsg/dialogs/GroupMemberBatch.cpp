#include "services/groupmsg/dialogs/GroupMemberBatch.h"

#include <cstring>

namespace groupmsg {

namespace {
void PutInt(QByteArray& b, qsizetype at, int32_t v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}
}  // namespace

QByteArray MakeMemberBatch(const MemberBatchHead& head, const std::vector<WLMemberEntry>& entries)
{
    const qsizetype n = qsizetype(entries.size());
    QByteArray body(kMemberBatchHead + n * qsizetype(sizeof(WLMemberEntry)), '\0');
    PutInt(body, 0, head.corpId);
    PutInt(body, 4, head.userId);
    PutInt(body, 8, head.groupId);
    PutInt(body, 12, head.detailKey);
    PutInt(body, 16, int32_t(n));
    PutInt(body, 20, head.operation);
    PutInt(body, 24, n == 0 ? 1 : 0);
    if (n > 0)
        std::memcpy(body.data() + kMemberBatchHead, entries.data(), size_t(n) * sizeof(WLMemberEntry));
    return body;
}

bool MemberReplyFinished(QByteArrayView body)
{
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
