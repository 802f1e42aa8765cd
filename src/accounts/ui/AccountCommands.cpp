/*
 * Sets the message quotas of a whole account group from the function tree. InstallAccountCommands
 * binds the command to OnUsersSetQuotas, which turns the selected node into a group record and a
 * path, shows both in the dialog and sends one request with the two values. Only role 0 with the
 * accounts right gets that far; the other cases return without a message.
 */
#include "accounts/ui/AccountCommands.h"

#include "accounts/AccountList.h"
#include "accounts/AccountRequests.h"
#include "accounts/Quotas.h"
#include "accounts/ui/DLG_Group_ModifyUsed.h"
#include "platform/RecordBytes.h"
#include "platform/SystemTime.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"

#include <QPointer>

namespace accounts {
namespace {

// Item data of account group nodes; lower values are the tree's own nodes.
constexpr int kFirstGroupItemData = 100000;

}  // namespace

void OnUsersSetQuotas(CMainFrame* frame, CFuncView* tree)
{
    if (!frame || !tree || frame->m_nRole != 0 || !frame->CheckRight(UserRights::RIGHT_ACCOUNTS, false))
        return;
    QTreeWidgetItem* node = tree->SelectedNode();
    CAdoConnection* db = frame->GetDatabase();
    if (!node || !db)
        return;
    GroupRecord group = platform::ZeroRecord<GroupRecord>();
    QString path;
    // The root node is described by hand instead of being read from users. GroupID stays empty in
    // the zeroed record, and that empty code goes into the request.
    if (tree->NodeOf(node) == session::Node::Accounts) {
        // The whole enterprise.
        platform::WriteWide(group.Name, 16, QStringLiteral("所有账号"));
        platform::WriteWide(group.CreateUser, 16, QStringLiteral("管理员"));
        group.CreateTime = platform::ToSystemTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        path = QStringLiteral("帐号管理");
    } else {
        const int data = CFuncView::ItemData(node);
        if (data < kFirstGroupItemData)
            return;
        const auto row = ReadGroupRow(*db, data);
        if (!row)
            return;
        group = *row;
        path = GroupPath(*db, platform::ReadWide(group.GroupID, 16));
    }
    if (platform::ReadWide(group.Name, 16).isEmpty())
        return;
    // Taken before the modal dialog opens, so that the node is not touched again after the tree
    // may have changed meanwhile.
    const uint32_t handle = CFuncView::NodeHandle(node);
    DLG_Group_ModifyUsed dialog(tree);
    dialog.SetGroup(group, path, QStringLiteral("users"));
    if (dialog.DoModal() != QDialog::Accepted || !dialog.Changed())
        return;
    // An empty box sends -1, which leaves that quota unchanged: "500" and an empty box become 500
    // and -1.
    frame->SendRequest(CMD_SET_USER_QUOTAS,
                       MakeSetQuotasRequest(frame->m_nCorpID, frame->m_nUserID, handle,
                                            platform::ReadWide(group.GroupID, 16), QuotaValue(dialog.SmsText()),
                                            QuotaValue(dialog.MmsText())));
}

void InstallAccountCommands(CMainFrame* frame)
{
    CFuncView* tree = frame ? frame->GetFuncView() : nullptr;
    if (!tree)
        return;
    // Both pointers turn null once their widget is deleted, and OnUsersSetQuotas then returns at
    // its first test.
    QPointer<CMainFrame> owner(frame);
    QPointer<CFuncView> view(tree);
    tree->SetCommandHandler(1238, [owner, view] { OnUsersSetQuotas(owner, view); });
}

}  // namespace accounts
