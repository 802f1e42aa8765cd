#pragma once
// The account commands of the function tree that the accounts subsystem carries out.
class CMainFrame;
class CFuncView;

namespace accounts {

// Registers the tree's " 批量修改可用量 " (1238).
void InstallAccountCommands(CMainFrame* frame);
// Command 1238 on the tree's selected node: the batch quota dialog, then request 2151.
void OnUsersSetQuotas(CMainFrame* frame, CFuncView* tree);

}  // namespace accounts
