#pragma once
// Plugs the account self-service dialogs into the main frame: the password change (command
// 32771), the account information of reply 37 and the personal settings of reply 102.
class CMainFrame;

namespace selfservice {

void RegisterSelfServiceDialogs(CMainFrame* frame);

}  // namespace selfservice
