/*
 * Shows the accounts of one group or of a find, and turns menu, key and tree commands into
 * requests to the platform. ShowGroup and OnFind load the rows; a command makes its own tests and
 * sends; OnServerReply applies the answer to m_rows, and SyncList then brings the visible list in
 * line. The user can sort the list and a reply can land while a dialog is open, so accounts are
 * followed by UserID and row key, not by row number. AttachServer must run before replies and tree
 * commands can reach the page.
 */
#include "accounts/ui/CFGAddress.h"

#include "accounts/AccountRequests.h"
#include "accounts/ui/DLG_User_Modify.h"
#include "books/server/ui/DLG_User_Log.h"
#include "books/ui/DLG_FindUser.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/ListPageSupport.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/SystemTime.h"
#include "platform/ui/MenuCommand.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/groups/ui/DLG_Group_Modify.h"
#include "shell/login/LoginRecords.h"
#include "shell/login/Rights.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"

#include <QMenu>
#include <QPointer>

#include <cstring>

using platform::Prompts;
using namespace UserRights;

namespace {

const QString kDefaultPasswordKey = QStringLiteral("BatchAccountPassword");

int32_t Tier(const CMainFrame& frame)
{
    // The login reply is read as raw bytes, so the field is copied out at its offset, which puts
    // no demand on alignment.
    int32_t tier = 0;
    std::memcpy(&tier, frame.m_loginReply.data() + offsetof(login::LoginReply, Edition), sizeof tier);
    return tier;
}

// An account that administers the enterprise: it has a login name and role 0.
bool IsAdministrator(const UserRecord& user)
{
    // Role 0 alone is not enough: a zeroed record from GetUserRecord has role 0 too, and only its
    // empty login name keeps it from counting as an administrator.
    return !PRAVLEN_WIDE(user, UserRecord, LoginName).isEmpty() && user.PurviewType == 0;
}

}  // namespace

CFGAddress::CFGAddress(QWidget* parent) : CBookPage(QStringLiteral("users"), kCaption, IDC_LIST, parent)
{
    // Columns set up by the base class go first, so that the column numbers used below are those
    // of kColumns alone.
    while (m_list->GetColumnCount() > 0)
        m_list->DeleteColumn(0);
    m_list->SetColumns(kColumns);
    listpage::PopupMenuOnRightClick(m_list, this, [this] { return BuildContextMenu(); });
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(ID_MODIFY); });
    // Only the key is passed on; OnListKey does not see the modifiers.
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
}

CFGAddress::~CFGAddress() = default;

void CFGAddress::AttachServer()
{
    if (!g_pMainFrame)
        return;
    // The router and the tree keep these handlers and may outlive the page. The guarded pointer
    // turns null with the page, and a late reply or command then does nothing.
    QPointer<CFGAddress> self(this);
    g_pMainFrame->Router().Register(dispatch::ReplyOwner::Accounts, [self](const dispatch::Reply& reply) {
        if (self)
            self->OnServerReply(reply);
    });
    CFuncView* tree = g_pMainFrame->GetFuncView();
    if (!tree)
        return;
    // The tree tests the right silently; the page's commands then test it with the message.
    const auto run = [self](auto command) {
        // The command is copied into the closure, because the tree calls it long after this method
        // has returned.
        return [self, command] {
            if (self && self->HasRight(RIGHT_ACCOUNTS, false))
                command(*self);
        };
    };
    tree->SetCommandHandler(ID_ADD_USER, run([](CFGAddress& page) { page.OnAddUser(); }));
    tree->SetCommandHandler(ID_CAN_MANAGE, run([](CFGAddress& page) { page.CanManageUsers(); }));
    tree->SetCommandHandler(ID_ADD_GROUP, run([](CFGAddress& page) { page.OnAddGroup(); }));
}

bool CFGAddress::HasRight(uint32_t right, bool show) const
{
    return g_pMainFrame && g_pMainFrame->CheckRight(right, show);
}

bool CFGAddress::Send(uint32_t code, QByteArray body)
{
    return g_pMainFrame && g_pMainFrame->SendRequest(code, std::move(body));
}

// ---------------------------------------------------------------------------------------
// Rows

void CFGAddress::WriteRow(int row, const accounts::AccountRow& source)
{
    // Column 0, the running number, belongs to the list position and not to the account, so it is
    // left alone. Cells that already hold the right text are not set again.
    for (int column = 1; column < source.texts.size(); ++column) {
        if (m_list->GetItemText(row, column) != source.texts[column])
            m_list->SetItemText(row, column, source.texts[column]);
    }
    m_list->SetItemImage(row, source.image);
}

int CFGAddress::InsertAccountRow(const accounts::AccountRow& source)
{
    const int row = m_list->InsertItemEx(m_list->GetItemCount(), source.texts);
    m_list->SetItemImage(row, source.image);
    // The UserID in the item data is the only link from a list row to its entry in m_rows. It goes
    // in through uint32_t and AccountOfRow reads it back the same way, so the value returns
    // unchanged.
    m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(source.userId)));
    return row;
}

void CFGAddress::AppendAccount(const UserRecord& user)
{
    m_rows.Append(user);
    // The list row is built from the entry just appended, so m_rows must take the record first.
    InsertAccountRow(m_rows.Rows().last());
}

void CFGAddress::FillRows(const QList<UserRecord>& users)
{
    // The list stays hidden while it is refilled, so that it is not repainted for each row.
    m_list->hide();
    m_list->DeleteAllItems();
    m_rows.Clear();
    for (const UserRecord& user : users)
        AppendAccount(user);
    m_list->show();
}

int32_t CFGAddress::AccountOfRow(int row) const
{
    // A negative row, as a failed lookup gives, becomes account 0, which stands for no account.
    return row < 0 ? 0 : int32_t(uint32_t(m_list->GetItemData(row)));
}

int32_t CFGAddress::AccountOfEchoedRow(int32_t key) const
{
    // The echoed number is a row key, not a position: it still finds the right row after a sort or
    // after rows above it were deleted. A row that is gone ends as account 0.
    return AccountOfRow(m_list->FindRowKey(CReportCtrl::RowKey(key)));
}

void CFGAddress::SyncList()
{
    // Each list row follows its account wherever the user's sort has put it: a row whose
    // account is gone goes, the others are rewritten in place, and accounts new to the list
    // are added and sorted in with the others.
    for (int row = m_list->GetItemCount() - 1; row >= 0; --row) {
        // The loop runs from the last row up, so deleting a row does not shift the ones still to
        // be visited.
        if (const accounts::AccountRow* source = m_rows.Find(AccountOfRow(row)))
            WriteRow(row, *source);
        else
            m_list->DeleteItem(row);
    }
    bool added = false;
    for (const accounts::AccountRow& source : m_rows.Rows()) {
        // Accounts already listed were rewritten by the loop above; only those without a row get
        // one here. The sort is redone only for such additions, since a new row starts at the end.
        if (m_list->FindItem(CReportCtrl::ItemValue(uint32_t(source.userId))) < 0) {
            InsertAccountRow(source);
            added = true;
        }
    }
    if (added)
        m_list->Resort();
}

bool CFGAddress::ShowGroup(int userId)
{
    // The page state is reset before the first step that can fail, so a failure leaves an empty
    // list and not the previous group's accounts under the new group. This also ends a whole-table
    // find.
    m_searchResult = false;
    m_list->hide();
    m_list->DeleteAllItems();
    m_rows.Clear();
    m_groupUserId = userId;
    m_groupCode.clear();
    CAdoConnection* db = Database();
    if (!db) {
        m_list->show();
        return false;
    }
    // For -1 no group row is read and m_groupCode stays empty, which is the code of the top level.
    if (userId != -1) {
        const std::optional<QString> code = accounts::GroupCodeOf(*db, userId);
        if (!code) {
            m_list->show();
            return false;
        }
        m_groupCode = *code;
    }
    // The path is derived from m_groupCode, so the code has to be settled first.
    GetGroupPath(m_groupPath, m_groupCode);
    FillRows(accounts::GroupAccounts(*db, m_groupCode));
    return true;
}

UserRecord CFGAddress::GetUserRecord(int32_t userId)
{
    CAdoConnection* db = Database();
    // No connection and no matching row give the same result, the empty record. Callers that must
    // tell the difference test for UserID 0, as OnPaste does.
    if (const auto user = db ? accounts::ReadAccount(*db, userId) : std::nullopt)
        return *user;
    return EmptyUserRecord();
}

int CFGAddress::SelectedRow() const
{
    // Commands on a single account act on the first selected row; -1 means that nothing is
    // selected.
    const QList<int> rows = m_list->GetSelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

bool CFGAddress::IsRowLocked(int row, bool showMessage)
{
    // The lock is looked up by account, so it stays with the account when the list is sorted. No
    // row counts as not locked, and callers test for a missing selection themselves.
    if (row < 0 || !m_rows.IsLocked(AccountOfRow(row)))
        return false;
    if (showMessage)
        Prompts::MessageBox(this, QString::fromUtf16(accounts::kLockedMessage), QStringLiteral("锁定中"),
                            platform::MB_OK | platform::MB_ICONINFORMATION);
    return true;
}

int CFGAddress::CheckAccountCapacity(bool showMessage)
{
    CAdoConnection* db = Database();
    // Without a main frame or a connection the capacity cannot be tested, and the answer is 0, not
    // full.
    if (!g_pMainFrame || !db || !accounts::CapacityFull(*db, Tier(*g_pMainFrame)))
        return 0;
    if (showMessage)
        Prompts::MessageBox(this, QString::fromUtf16(accounts::kCapacityFullMessage), QStringLiteral("错误"),
                            platform::MB_OK | platform::MB_ICONWARNING);
    return 1;
}

// ---------------------------------------------------------------------------------------
// Commands

void CFGAddress::OnCommand(int id)
{
    switch (id) {
    case ID_ADD_USER: OnAddUser(); break;
    case ID_CAN_MANAGE: CanManageUsers(); break;
    case ID_ADD_GROUP: OnAddGroup(); break;
    case ID_MODIFY: OnModify(); break;
    case ID_DELETE: OnDelete(); break;
    case ID_FIND: OnFind(); break;
    case ID_SEND_SMS: OnSendToList(0); break;
    case ID_SEND_FAX: OnSendToList(1); break;
    case ID_SEND_MMS: OnSendToList(2); break;
    case ID_EXPORT: ExportGroup(0); break;
    // Reloading goes through m_groupUserId, which a find does not change, so a refresh after a
    // find returns to the group shown before it.
    case ID_REFRESH: ShowGroup(m_groupUserId); break;
    case ID_MESSAGE_LOG: OnMessageLog(); break;
    case ID_QUOTA: OnQuotaCheck(); break;
    case ID_CUT: OnCut(); break;
    case ID_PASTE: OnPaste(); break;
    default: break;
    }
}

QMenu* CFGAddress::BuildContextMenu()
{
    if (!HasRight(RIGHT_ACCOUNTS, false))
        return nullptr;
    const int row = SelectedRow();
    // A locked row keeps its place in the menu logic but loses the commands that edit, delete or
    // send; the message log needs only a selected row.
    const bool usable = row >= 0 && !IsRowLocked(row, false);
    auto* menu = new QMenu(this);
    const QPointer<CFGAddress> self(this);
    const auto run = [self](int id) {
        if (self)
            self->OnCommand(id);
    };
    const auto add = [&](const QString& text, int id, bool enabled) {
        platform::AddMenuCommand(menu, text, id, enabled, run);
    };
    add(QStringLiteral(" 添加登录帐号 "), ID_ADD_USER, true);
    menu->addSeparator();
    add(QStringLiteral(" 修 改 "), ID_MODIFY, usable);
    add(QStringLiteral(" 删 除 "), ID_DELETE, usable);
    menu->addSeparator();
    const bool send = usable && HasRight(RIGHT_SEND_ACCOUNTS, false);
    add(QStringLiteral(" 发送短信 "), ID_SEND_SMS, send);
    add(QStringLiteral(" 发送传真 "), ID_SEND_FAX, send);
    add(QStringLiteral(" 发送彩信 "), ID_SEND_MMS, send);
    menu->addSeparator();
    add(QStringLiteral(" 查找... "), ID_FIND, true);
    add(QStringLiteral(" 收发日志... "), ID_MESSAGE_LOG, row >= 0);
    menu->addSeparator();
    add(QStringLiteral(" 剪 切 "), ID_CUT, row >= 0 && !m_searchResult);
    // Paste needs a filled cut buffer and a group other than the one cut from. After a whole-table
    // find there is no current group, so both cut and paste are off.
    add(QStringLiteral(" 粘 贴 "), ID_PASTE,
        !m_searchResult && m_cut && !m_cutBuffer.isEmpty() && m_cutGroup != m_groupUserId);
    menu->addSeparator();
    add(QStringLiteral(" 导出用户 "), ID_EXPORT, HasRight(RIGHT_MODIFY, false));
    menu->addSeparator();
    add(QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    return menu;
}

void CFGAddress::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Insert: OnCommand(ID_ADD_USER); break;
    case Qt::Key_Delete: OnCommand(ID_DELETE); break;
    case Qt::Key_Space: OnCommand(ID_MODIFY); break;
    case Qt::Key_G: OnCommand(ID_ADD_GROUP); break;
    case Qt::Key_F: OnCommand(ID_FIND); break;
    case Qt::Key_S: OnCommand(ID_SEND_SMS); break;
    case Qt::Key_R: OnCommand(ID_REFRESH); break;
    case Qt::Key_L: OnCommand(ID_MESSAGE_LOG); break;
    case Qt::Key_X: OnCommand(ID_CUT); break;
    case Qt::Key_V: OnCommand(ID_PASTE); break;
    case Qt::Key_A: m_list->SelectAll(); break;
    default: break;
    }
}

bool CFGAddress::CanManageUsers()
{
    return HasRight(RIGHT_ACCOUNTS, true);
}

void CFGAddress::OnAddUser()
{
    // HasRight is false without a main frame, so g_pMainFrame can be used below without another
    // test. The right is tested first, so a user without it sees that message and not the one
    // about capacity.
    if (!HasRight(RIGHT_ACCOUNTS, true) || m_searchResult || CheckAccountCapacity(true))
        return;
    // The editor starts from a template: the current group, this enterprise and role 1, so a new
    // account does not begin as an administrator, which is role 0.
    UserRecord user = EmptyUserRecord();
    PRAVLEN_SET_WIDE(user, UserRecord, GroupID, m_groupCode);
    user.CorpID = g_pMainFrame->m_nCorpID;
    PRAVLEN_SET_WIDE(user, UserRecord, UserType, QStringLiteral("1"));
    user.PurviewType = 1;
    user.Purview = kNewAccountRights;
    DLG_User_Modify editor(Database(), this);
    editor.SetUser(user, g_pMainFrame->m_nRole, g_pMainFrame->m_nRights, g_pMainFrame->m_nCorpID,
                   g_pMainFrame->m_nUserID, g_pMainFrame->m_strConnectedServer, m_groupPath, 1);
    const QPointer<CFGAddress> self(this);
    // The editor sends through this callback instead of returning a record after it closes; the
    // final 1 passed to SetUser marks an add, where OnModify passes 0.
    editor.SetAddSender([self](const UserRecord& added) {
        if (self)
            self->SendAddUser(added);
    });
    editor.DoModal();
}

int CFGAddress::SendAddUser(const UserRecord& user)
{
    // The capacity is tested again for each add, because users may have filled up since the editor
    // was opened. The list is not touched here: the new row appears when the reply is applied in
    // OnServerReply.
    if (CheckAccountCapacity(true))
        return 0;
    Send(CMD_ADD_USER, accounts::MakeAddUserRequest(user));
    return 1;
}

void CFGAddress::OnModify()
{
    if (!HasRight(RIGHT_ACCOUNTS, true))
        return;
    const int row = SelectedRow();
    if (row < 0 || IsRowLocked(row, true))
        return;
    // The record is read anew from users and not taken from the list, so the editor opens with the
    // data the table holds now.
    const UserRecord user = GetUserRecord(AccountOfRow(row));
    if (IsAdministrator(user) && !HasRight(RIGHT_ADMIN_ACCOUNTS, false)) {
        Prompts::MessageBox(this, QStringLiteral("对不起，你没有权限修改管理员帐号！"), QStringLiteral("警告"),
                            platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    QString path;
    // After a find the account may belong to any group, so the path comes from its own GroupID and
    // not from m_groupPath.
    GetGroupPath(path, PRAVLEN_WIDE(user, UserRecord, GroupID));
    DLG_User_Modify editor(Database(), this);
    editor.SetUser(user, g_pMainFrame->m_nRole, g_pMainFrame->m_nRights, g_pMainFrame->m_nCorpID,
                   g_pMainFrame->m_nUserID, g_pMainFrame->m_strConnectedServer, path, 0);
    if (editor.DoModal() != QDialog::Accepted)
        return;
    // A reply may have changed the list while the editor was open: the edit goes for the
    // account the editor showed, wherever its row stands now, or is refused with the reason.
    const int now = m_list->FindItem(CReportCtrl::ItemValue(uint32_t(user.UserID)));
    if (now < 0) {
        Prompts::MessageBox(this, kAccountGoneText, QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    // The lock is tested a second time, since the account may have been locked while the editor
    // was open.
    if (IsRowLocked(now, true))
        return;
    // The lock is set in m_rows and shown by the image before sending, so another edit of the same
    // account is refused while this one is pending.
    m_rows.Lock(user.UserID);
    m_list->SetItemImage(now, accounts::kImageLocked);
    // The row key travels with the request and comes back in the reply, where AccountOfEchoedRow
    // turns it into the account again.
    Send(CMD_MODIFY_USER, accounts::MakeModifyUserRequest(g_pMainFrame->m_nCorpID, int32_t(m_list->GetRowKey(now)),
                                                          editor.GetUser()));
}

void CFGAddress::OnDelete()
{
    if (!HasRight(RIGHT_ACCOUNTS, true))
        return;
    if (Prompts::MessageBox(this, QStringLiteral("确实要删除选中的用户吗？"), QStringLiteral("提问"),
                            platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        != platform::IDYES)
        return;
    // The accounts chosen, taken before the questions below: a reply landing while one is
    // asked moves rows, not the accounts chosen.
    struct Chosen {
        int32_t userId;
        CReportCtrl::RowKey key;
    };
    QList<Chosen> chosen;
    for (int row : m_list->GetSelectedRows())
        chosen.append({AccountOfRow(row), m_list->GetRowKey(row)});
    QList<accounts::DeleteSlot> agreed;
    // The second button is the default, so pressing Enter by habit answers No.
    const auto ask = [this](const QString& text) {
        return Prompts::MessageBox(this, text, QStringLiteral("提问"),
                                   platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
            == platform::IDYES;
    };
    for (const Chosen& c : chosen) {
        const UserRecord user = GetUserRecord(c.userId);
        // The user's own account gets its own question, and if it is also an administrator the
        // next one is asked as well. A No skips this account only; the loop goes on with the
        // others.
        if (user.UserID == g_pMainFrame->m_nUserID
            && !ask(QStringLiteral("要删除的用户中包含当前登录用户，删除后你将不能通过本帐号登录！\r\n是否真的删除本帐号？")))
            continue;
        // Without the right over administrators the account is skipped with a notice; with it the
        // user must still confirm by login name.
        if (IsAdministrator(user)) {
            const QString login = PRAVLEN_WIDE(user, UserRecord, LoginName);
            if (!HasRight(RIGHT_ADMIN_ACCOUNTS, false)) {
                Prompts::MessageBox(this, QStringLiteral("要删除的用户中包含管理员帐号:%1，无法删除！").arg(login),
                                    QStringLiteral("提示"), platform::MB_OK | platform::MB_ICONINFORMATION);
                continue;
            }
            if (!ask(QStringLiteral("要删除的用户中包含管理员帐号:%1，是否真的删除此帐号？").arg(login)))
                continue;
        }
        agreed.append({user.UserID, int32_t(c.key)});
        m_rows.Lock(user.UserID);
        // The row is looked up again by key because the questions above let replies move or remove
        // rows. If it is gone there is no image to change, but the account stays in the request.
        const int row = m_list->FindRowKey(c.key);
        if (row >= 0)
            m_list->SetItemImage(row, accounts::kImageLocked);
    }
    // The second argument counts the accounts chosen, not those agreed to: with three chosen and
    // one refused, two slots and the number 3 are passed.
    Send(CMD_DELETE_USERS, accounts::MakeDeleteUsersRequest(accounts::DeleteSlots(agreed, int(chosen.size()))));
}

void CFGAddress::OnAddGroup()
{
    CAdoConnection* db = Database();
    // The account capacity matters here too, because group rows count as rows of users.
    if (!HasRight(RIGHT_ACCOUNTS, true) || m_searchResult || !db || CheckAccountCapacity(true))
        return;
    // A sub-group's code is one character longer than its parent's, so a parent of 12 characters
    // still gets sub-groups with 13, while one of 13 gets none. A group also holds at most 50
    // direct sub-groups.
    if (m_groupCode.size() >= 13 || accounts::SubGroupCount(*db, m_groupCode) >= 50) {
        Prompts::MessageBox(this, kGroupsFullText, QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    auto group = platform::ZeroRecord<GroupRecord>();
    // The record starts with the code of the parent, the group now shown, which tells where the
    // new group belongs.
    platform::WriteWide(group.GroupID, 16, m_groupCode);
    if (g_pMainFrame->m_pCurrentAccount)
        platform::WriteWide(group.CreateUser, 16, shell::GetWide(g_pMainFrame->m_pCurrentAccount->UserName));
    group.CreateTime = platform::ToSystemTime(platform::Clock::Now());
    DLG_Group_Modify dialog(this, db);
    dialog.SetGroupInfo(group, m_groupPath, m_table);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    Send(CMD_ADD_USER_GROUP, accounts::MakeAddGroupRequest(g_pMainFrame->m_nCorpID, dialog.GetGroupInfo()));
}

void CFGAddress::OnFind()
{
    CAdoConnection* db = Database();
    if (!db)
        return;
    DLG_FindUser dialog(this);
    const accounts::FindFields& f = m_find;
    dialog.SetSearchFields(f.email, f.job, f.mobile, f.name, f.nickName, f.tel, f.sex, f.bz, f.corp);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const auto d = dialog.SearchFields();
    // The choices are kept in m_find, so the next find opens with the same boxes ticked. The order
    // must match the members of FindFields, since the values are assigned by position.
    m_find = {d[DLG_FindUser::Email] != 0, d[DLG_FindUser::Job] != 0,  d[DLG_FindUser::Mobile] != 0,
              d[DLG_FindUser::Name] != 0,  d[DLG_FindUser::NickName] != 0, d[DLG_FindUser::Tel] != 0,
              d[DLG_FindUser::Sex] != 0,   d[DLG_FindUser::BZ] != 0,   d[DLG_FindUser::Corp] != 0};
    const bool all = dialog.Scope() == 1;
    // A whole-table result belongs to no group: the flag makes adding, cutting and pasting return
    // early until ShowGroup clears it.
    if (all) {
        m_searchResult = true;
        m_groupCode.clear();
    }
    AdoParams params;
    // FindParams and FindSql must get the same scope and fields, because the values are bound to
    // the placeholders by position. The search text is cut to 32 characters.
    for (const QString& value : accounts::FindParams(all, m_groupCode, m_find, dialog.SearchText().left(32)))
        params.append(CAdoVariant(value));
    QList<UserRecord> found;
    CAdoRecordSet rs(db);
    // A query that does not open leaves the result empty, so the list is cleared and the not-found
    // message appears, as for no match.
    if (rs.OpenWith(accounts::FindSql(all, m_find), params)) {
        for (; !rs.IsEOF(); rs.MoveNext())
            found << accounts::UserFromRow(rs);
    }
    FillRows(found);
    if (found.isEmpty())
        Prompts::MessageBox(this, kNotFoundText, QStringLiteral("信息"), platform::MB_OK | platform::MB_ICONINFORMATION);
}

void CFGAddress::OnSendToList(int kind)
{
    if (HasRight(RIGHT_SEND_ACCOUNTS, true))
        SendSelectedToList(kind);
}

void CFGAddress::OnBeginDrag()
{
    if (HasRight(RIGHT_SEND_ACCOUNTS, false))
        DragSelected();
}

void CFGAddress::OnMessageLog()
{
    if (!HasRight(RIGHT_ACCOUNTS, true))
        return;
    const int row = SelectedRow();
    CAdoConnection* db = Database();
    if (row < 0 || !db)
        return;
    // The dialog is given a pointer to the record set, so the set is declared first and is
    // destroyed after the dialog.
    CAdoRecordSet rs(db);
    DLG_User_Log dialog(this);
    // Counted from 0 in kColumns, column 9 is the mobile number, by which the log finds the
    // contact.
    dialog.SetContact(&rs, m_list->GetItemText(row, 9));
    dialog.DoModal();
}

void CFGAddress::OnQuotaCheck()
{
    if (!HasRight(RIGHT_ACCOUNTS, true))
        return;
    const int row = SelectedRow();
    if (row < 0 || IsRowLocked(row, true))
        return;
    GetUserRecord(int32_t(m_list->GetItemData(row)));
}

void CFGAddress::OnCut()
{
    if (m_searchResult || m_list->GetSelectedCount() == 0)
        return;
    // Cutting only remembers: the accounts stay in the list and in users until OnPaste. The source
    // group is kept so that pasting into the same group can be refused.
    m_cutGroup = m_groupUserId;
    m_cutGroupCode = m_groupCode;
    m_cutBuffer.clear();
    // Whole records are read from users now, so the paste can build its rows without the source
    // group being shown. A new cut replaces the previous one.
    for (int row : m_list->GetSelectedRows())
        m_cutBuffer.append(GetUserRecord(int32_t(m_list->GetItemData(row))));
    m_cut = true;
}

void CFGAddress::OnPaste()
{
    CAdoConnection* db = Database();
    if (m_searchResult || !m_cut || m_cutBuffer.isEmpty() || m_cutGroup == m_groupUserId || !db)
        return;
    QList<int32_t> ids;
    QList<UserRecord> moved;
    for (UserRecord user : m_cutBuffer) {
        if (user.UserID == 0)
            continue;   // gone from users when it was cut
        // The loop works on a copy of each record, so the group can be changed here without
        // touching the buffer.
        PRAVLEN_SET_WIDE(user, UserRecord, GroupID, m_groupCode);
        ids.append(user.UserID);
        moved.append(user);
    }
    if (!ids.isEmpty()) {
        // OnServerReply has no case for the move, so users and the list are updated here at once
        // instead of on a reply.
        accounts::MoveUserRows(*db, m_groupCode, ids);
        Send(CMD_MOVE_USERS, accounts::MakeMoveUsersRequest(m_groupCode, ids));
        for (const UserRecord& user : moved)
            AppendAccount(user);
    }
    // The buffer is emptied even if none of its accounts could be moved, so a cut can be pasted
    // once only.
    m_cutGroup = 0;
    m_cutGroupCode.clear();
    m_cutBuffer.clear();
    m_cut = false;
}

// ---------------------------------------------------------------------------------------
// Replies and the batch upload

int CFGAddress::OnServerReply(const dispatch::Reply& reply)
{
    CAdoConnection* db = Database();
    // Requests 31 and 33 carry each row's key in their row field; the reply brings it back.
    const auto echoed = [this](int32_t key) { return AccountOfEchoedRow(key); };
    switch (reply.code) {
    case CMD_MODIFY_USER:
        // The list is synchronised only when the reply changed the rows. The reply counts as
        // handled either way, and also without a connection.
        if (db && m_rows.ApplyModifyReply(*db, echoed, reply.body))
            SyncList();
        return 1;
    case CMD_ADD_USER:
        if (db && m_rows.ApplyAddReply(*db, reply.body))
            SyncList();
        // During a batch the reply to one add releases the next, whether or not the account was
        // accepted. The index moves on first, as SendNextPendingAccount sends the entry it points
        // to.
        if (m_batchActive) {
            ++m_pendingNext;
            if (m_progress)
                m_progress->SetProgress(int(m_pending.size()), m_pendingNext);
            SendNextPendingAccount();
        }
        return 1;
    case CMD_DELETE_USERS:
        // Several rows may go at once, so the list is hidden meanwhile; it is shown again outside
        // the test, so it does not stay hidden without a connection.
        m_list->hide();
        if (db) {
            m_rows.ApplyDeleteReply(*db, echoed, reply.body);
            SyncList();
        }
        m_list->show();
        return 1;
    case CMD_ADD_USER_GROUP: {
        const auto added = accounts::ParseAddGroupReply(reply.body);
        if (added && added->Accepted() && db && g_pMainFrame) {
            // The tree attached to the page is preferred, with the main frame's as the fallback.
            // Without either the group is still written to users.
            CFuncView* tree = FuncView() ? FuncView() : g_pMainFrame->GetFuncView();
            if (tree)
                tree->AddUserGroup(platform::ReadWide(added->group.Name, 16), m_groupUserId, added->group.UserID);
            accounts::InsertGroupRow(*db, g_pMainFrame->m_nCorpID, added->group);
        }
        return 1;
    }
    default:
        return 0;
    }
}

void CFGAddress::SetPendingAccounts(const QList<UserRecord>& accounts)
{
    m_pending = accounts;
    m_pendingNext = 0;
    // An empty list leaves the batch inactive, and the call below returns at once. With three
    // accounts, index 0 is sent here and 1 and 2 after the first two replies; the third reply sets
    // the index to 3 and ends the batch.
    m_batchActive = !m_pending.isEmpty();
    SendNextPendingAccount();
}

void CFGAddress::SendNextPendingAccount()
{
    if (!m_batchActive)
        return;
    if (m_pendingNext >= m_pending.size()) {
        m_batchActive = false;
        return;
    }
    // The capacity is tested before each account, so a batch can stop halfway: the rest is not
    // sent, and the progress is set to 1 of 1 to show it as finished.
    if (CheckAccountCapacity(true)) {
        if (m_progress)
            m_progress->SetProgress(1, 1);
        m_batchActive = false;
        return;
    }
    UserRecord user = m_pending[m_pendingNext];
    PRAVLEN_SET_WIDE(user, UserRecord, GroupID, m_groupCode);
    user.CorpID = g_pMainFrame ? g_pMainFrame->m_nCorpID : 0;
    PRAVLEN_SET_WIDE(user, UserRecord, UserType, QStringLiteral("1"));
    // The default password of accounts uploaded in a batch is a setting, not in the code.
    const QString password = platform::Config::Value(kDefaultPasswordKey, QStringLiteral("413527")).toString();
    // The login name goes into the enciphering, so it must already be in the record at this point.
    PRAVLEN_SET_WIDE(user, UserRecord, Passwd,
                     accounts::EncipherPassword(password, PRAVLEN_WIDE(user, UserRecord, LoginName)));
    Send(CMD_ADD_USER, accounts::MakeAddUserRequest(user));
}

namespace accounts {

void RegisterAccountsPage()
{
    CBaseView::RegisterPage(1, [](QWidget* parent) -> CPage* {
        auto* page = new CFGAddress(parent);
        // Constructing the page does not connect it; without this call it would get neither
        // replies nor the tree's account commands.
        page->AttachServer();
        return page;
    });
}

}  // namespace accounts
