#include "standin/StandinGroups.h"

#include "platform/RecordBytes.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"
#include "standin/StandinPublicBook.h"

#include <QtEndian>

namespace standin {

void InstallGroupMoves(StandIn& server, std::shared_ptr<PublicBookDirectory> books)
{
    server.SetHandler(CMD_MOVE_PUBLIC_GROUP, [books](StandIn&, const Request& request) {
        const auto move = platform::ReadRecord<GroupMoveRequest>(request.body);
        PublicBook* book = move && books ? books->Book(move->CorpID) : nullptr;
        const QString from = move ? shell::GetWide(move->OldGroupID) : QString();
        const QString to = move ? shell::GetWide(move->NewGroupID) : QString();
        // An empty `from` must not get through: startsWith() is true for an empty prefix, so every
        // row would be moved.
        if (book && !from.isEmpty() && !to.isEmpty()) {
            for (GAddressRecord& row : book->rows) {
                const QString code = shell::GetWide(row.GroupID);
                // Matching by prefix takes the groups below along. Moving 0102 to 05 turns 010203
                // into 05 plus 03, that is 0503.
                if (code.startsWith(from))
                    shell::SetWide(row.GroupID, to + code.mid(from.size()));
            }
        }
        return QList<Reply>();
    });
    // The account groups live in the platform's account table, which the stand-in keeps
    // without groups: the move is only recorded.
    server.SetHandler(CMD_MOVE_USER_GROUP, [](StandIn&, const Request&) { return QList<Reply>(); });
}

Reply GroupModifyReply(bool publicBook, uint32_t node, int32_t userId, const QString& name, const QString& remark)
{
    // Zeroed first, so the fields not set here go out as zero.
    auto group = platform::ZeroRecord<GroupRecord>();
    group.UserID = userId;
    shell::SetWide(group.Name, name);
    shell::SetWide(group.BZ, remark);
    return Reply::Packet(publicBook ? CMD_MODIFY_PUBLIC_GROUP : CMD_MODIFY_USER_GROUP,
                         MakeGroupModifyReply(publicBook, node, group));
}

Reply GroupDeleteReply(bool publicBook, uint32_t node, int32_t userId, const QString& code)
{
    return Reply::Packet(publicBook ? CMD_DELETE_PUBLIC_GROUP : CMD_DELETE_USER_GROUP,
                         MakeGroupDeleteReply(publicBook, node, userId, code));
}

Reply QuotaReply(int32_t result)
{
    QByteArray body(4, '\0');
    qToLittleEndian<int32_t>(result, body.data());
    return Reply::Packet(CMD_SET_USER_QUOTAS, body);
}

}  // namespace standin
