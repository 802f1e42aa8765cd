#pragma once
// The stand-in's side of the function tree's group changes: it takes the group moves (48 for
// the public book, applied to its book so that the next download shows them; 96 for the
// account groups), which get no answer, and it makes the server's replies to group renames
// and deletes (35, 36, 46, 47) and to a batch quota change (2151) for a test to push.
#include "shell/groups/GroupRecord.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace standin {

class StandIn;
class PublicBookDirectory;
struct Reply;

void InstallGroupMoves(StandIn& server, std::shared_ptr<PublicBookDirectory> books);

// 35 (accounts) or 46 (public book): the group renamed, for the tree node `node`.
Reply GroupModifyReply(bool publicBook, uint32_t node, int32_t userId, const QString& name, const QString& remark);
// 36 or 47: the group with `code` deleted.
Reply GroupDeleteReply(bool publicBook, uint32_t node, int32_t userId, const QString& code);
// 2151: the result of a batch quota change (0 done).
Reply QuotaReply(int32_t result);

}  // namespace standin
