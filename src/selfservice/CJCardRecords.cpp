/*
 * Builds the fixed-size recharge request and decodes its answer, whose default value stands for a
 * failed recharge.
 */
#include "selfservice/CJCardRecords.h"

#include "platform/RecordBytes.h"

#include <QtEndian>

namespace selfservice {

QByteArray MakeRechargeRequest(int32_t corpId, int32_t userId, const QString& cardPassword)
{
    QByteArray body(kRechargeRequestBytes, '\0');
    qToLittleEndian(corpId, body.data());
    qToLittleEndian(userId, body.data() + 4);
    // These 32 UTF-16 units fill bytes 8 to 71, the rest of the request.
    platform::WriteWide(body.data() + 8, 32, cardPassword);
    return body;
}

RechargeAnswer ReadRechargeReply(QByteArrayView body)
{
    RechargeAnswer answer;
    if (body.size() < 80)
        return answer;
    answer.result = qFromLittleEndian<int32_t>(body.data() + 76);
    // Halving drops an odd last byte.
    answer.text = platform::ReadWide(body.data() + 80, size_t(body.size() - 80) / 2);
    return answer;
}

}  // namespace selfservice
