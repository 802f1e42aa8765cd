/*
 * Builds the add-in's restriction mask from the user's rights and the state of the SMS list; with
 * neither right and an idle list it is 0x1001.
 */
#include "addin/ui/AddinStatus.h"

#include "shell/login/Rights.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"

namespace addin {

int GetAddinStatus(CMainFrame& frame)
{
    int mask = 0;
    if (!frame.CheckRight(UserRights::RIGHT_SEND, false))
        mask |= kAddinNoSend;
    const CFuncView* tree = frame.GetFuncView();
    const ISendList* list = tree ? tree->SendList(ISendList::SMS) : nullptr;
    if (list && list->IsSending())
        mask |= kAddinSmsListSending;
    if (!frame.CheckRight(UserRights::RIGHT_PERSONAL_BOOK, false))
        mask |= kAddinNoPersonalBook;
    return mask;
}

void RegisterAddinStatus(CMainFrame* frame)
{
    // Worked out at each call, so the mask follows the rights and the sending as they stand then.
    frame->Services().addinStatus = [frame] { return GetAddinStatus(*frame); };
}

}  // namespace addin
