#pragma once
// The member upload of the group settings dialog (request 2106): batches of member entries
// added to or removed from a group, ended by an empty batch that carries the end flag.
#include "services/groupmsg/GroupMsgRecords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace groupmsg {

inline constexpr int kMemberBatchRows = 200;
inline constexpr int kMemberBatchHead = 92;

struct MemberBatchHead {
    int32_t corpId = 0;
    int32_t userId = 0;
    int32_t groupId = 0;
    int32_t detailKey = 0;
    int32_t operation = 0;   // 1 add the numbers, 2 remove them
};

// 92 + 136 n bytes; an empty batch carries the end flag at +24.
QByteArray MakeMemberBatch(const MemberBatchHead& head, const std::vector<WLMemberEntry>& entries);
// True when a reply 2106 says the upload is finished (+28 not 0); false for a short body.
bool MemberReplyFinished(QByteArrayView body);
// The enterprise short name: the signature without "[", "]", "【" and "】".
QString ShortNameOf(const QString& signature);

}  // namespace groupmsg
