// The main frame's own replies: each code goes to the handler of the feature it belongs to.
#include "shell/ui/CMainFrame.h"

#include "shell/net/CommandCodes.h"

int CMainFrame::OnServerReply(const dispatch::Reply& reply)
{
    switch (reply.code) {
    case CMD_SYNC_USERS:
        OnUserListReply(reply);
        return 1;
    case CMD_SYNC_PUBLIC_BOOK:
        OnPublicBookReply(reply);
        return 1;
    default:
        return 0;
    }
}
