#pragma once
// The answer the platform gives to an SMS batch request (2109) that it accepts whole: the
// request's submit ID (moved by `submitIdDelta`, for a stray answer), corporation and user,
// and one item per number, echoing the number's row and ItemID, SendIDs from 900 on.
#include "lib/ReadBack.h"
#include "platform/RecordBytes.h"
#include "sms/SubmitRecords.h"

#include <QByteArray>

namespace smstest {

inline QByteArray AcceptedBatchReply(const QByteArray& request, int submitIdDelta = 0)
{
    using readback::Int;
    auto head = platform::ZeroRecord<sms::SmsBatchReplyHeader>();
    head.SubmitID = Int(request, 0) + submitIdDelta;
    head.CorpID = Int(request, 4);
    head.UserID = Int(request, 8);
    head.Count = Int(request, 100);
    QByteArray body = platform::RecordBytes(head);
    for (int i = 0; i < head.Count; ++i) {
        const qsizetype at = 136 + Int(request, 96) + i * 224;
        auto item = platform::ZeroRecord<sms::SmsBatchReplyItem>();
        item.Row = Int(request, at);
        item.ItemID = Int(request, at + 4);
        item.SendID = 900 + i;
        body += platform::RecordBytes(item);
    }
    return body;
}

}  // namespace smstest
