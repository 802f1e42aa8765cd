// The public book page's commands: the list's context menu and its greying, the keys, the
// double-click, the drag of rows and the commands the function tree hands to the page.
#include "books/ui/CFGAddress2.h"
#include "calls/ui/CallCentre.h"

#include "books/PAddress.h"
#include "books/server/PublicBookRequests.h"
#include "books/server/ui/DLG_User_Log.h"
#include "books/ui/DLG_FindUser.h"
#include "books/ui/DLG_User_ModifyP.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/CUserDropTarget.h"
#include "platform/Prompt.h"
#include "platform/SystemTime.h"
#include "platform/Clock.h"
#include "platform/ui/MenuCommand.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/groups/GroupCodes.h"
#include "shell/groups/GroupRecord.h"
#include "shell/groups/ui/DLG_Group_Modify.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/UserDragMime.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "transfer/export/ui/DLG_User_Inport2.h"
#include "transfer/import/ImportRecords.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QPointer>

namespace {

using platform::Prompts;
using namespace UserRights;

constexpr int kUploadPersonalGroup = 4259;

// The contact row with this UserID, whole; nothing for a group row or no row.
std::optional<GAddressRecord> ReadContactRow(CAdoConnection* db, int32_t userId)
{
    // A missing connection gives the same empty result as a missing row, so callers can pass
    // Database() without testing it first.
    if (!db)
        return std::nullopt;
    CAdoRecordSet rs(db);
    if (!rs.OpenWith(QStringLiteral("Select * from gaddress where UserID=? AND UserType='1'"), {CAdoVariant(userId)})
        || rs.IsEOF())
        return std::nullopt;
    return books::ReadGAddressRow(rs);
}

}  // namespace

// Without a main frame every right counts as granted; otherwise CheckRight decides. `show` is
// handed through unchanged: the menu's greying asks with false, while commands the user has
// triggered mostly ask with true.
bool CFGAddress2::HasRight(uint32_t right, bool show) const
{
    return !g_pMainFrame || g_pMainFrame->CheckRight(right, show);
}

void CFGAddress2::AttachTree(CFuncView* tree)
{
    if (!tree)
        return;
    // The tree keeps these handlers and may outlive the page. The QPointer becomes null when the
    // page is destroyed, and a late command then does nothing.
    QPointer<CFGAddress2> self(this);
    // These go through OnCommand like the menu entries, so a command from the tree meets the same
    // handler and the same tests.
    for (int id : {int(ID_ADD), int(ID_ADD_GROUP), int(ID_IMPORT), int(ID_EXPORT), int(ID_RESTORE)})
        tree->SetCommandHandler(id, [self, id] {
            if (self)
                self->OnCommand(id);
        });
    // The personal book's " 上传到公用通迅录 ": the group of the selected node.
    QPointer<CFuncView> view(tree);
    tree->SetCommandHandler(kUploadPersonalGroup, [self, view] {
        // The node's item data is the UserID of its row in paddress. UserType '0' restricts the
        // query to group rows, so a node whose id belongs to a contact ends here without an
        // upload.
        QTreeWidgetItem* node = view ? view->SelectedNode() : nullptr;
        CAdoConnection* db = self ? self->Database() : nullptr;
        if (!node || !db)
            return;
        CAdoRecordSet rs(db);
        if (!rs.OpenWith(QStringLiteral("select * from paddress where UserID=? and UserType='0'"),
                         {CAdoVariant(int32_t(CFuncView::ItemData(node)))})
            || rs.IsEOF())
            return;
        const GAddressRecord row = books::ToGAddress(books::ReadPAddressRow(rs));
        // The row is already copied out, so the set can be closed before UploadPersonalGroup opens
        // its own one and asks its question.
        rs.Close();
        // Only the code, the name, BZ and the UserID are filled, which is what UploadPersonalGroup
        // reads. It stamps its own CreateTime, and uses UserID and code later to recognise the
        // group's own row and skip it.
        GroupRecord group{};
        std::copy(std::begin(row.GroupID), std::end(row.GroupID), group.GroupID);
        shell::SetWide(group.Name, shell::GetWide(row.Name));
        shell::SetWide(group.BZ, shell::GetWide(row.BZ));
        group.UserID = row.UserID;
        self->UploadPersonalGroup(group);
    });
}

// Menu entries, list keys and the forwarded tree commands meet here. Delete, sending and the
// message log have their right tested in this switch; adding and modifying test theirs in their
// own handlers. An id without a case is ignored.
void CFGAddress2::OnCommand(int id)
{
    switch (id) {
    case ID_ADD: OnAddContacts(); break;
    case ID_ADD_GROUP: OnAddGroup(); break;
    case ID_MODIFY: OnModify(); break;
    case ID_DELETE:
        if (HasRight(RIGHT_DELETE, true))
            DeleteSelected();
        break;
    case ID_FIND: RunFind(); break;
    case ID_SEND_SMS:
    case ID_SEND_FAX:
    case ID_SEND_MMS:
        // The kind is the distance from ID_SEND_SMS, so SMS itself gives 0. Renumbering one of the
        // three ids changes the kind that SendSelectedToList receives.
        if (HasRight(RIGHT_SEND_ACCOUNTS, true))
            SendToList(id - ID_SEND_SMS);
        break;
    case ID_IMPORT: OnImport(); break;
    case ID_EXPORT: OnExport(); break;
    case ID_REFRESH: ShowGroup(m_groupUserId); break;
    case ID_MESSAGE_LOG:
        if (HasRight(RIGHT_PUBLIC_BOOK, true))
            OnMessageLog();
        break;
    case ID_COPY: CopySelected(false); break;
    case ID_CUT: CopySelected(true); break;
    case ID_PASTE: Paste(); break;
    case ID_DIAL_MOBILE:
    case ID_DIAL_TEL:
        calls::DialNumber(id == ID_DIAL_MOBILE ? ContextContact().mobile : ContextContact().tel);
        break;
    case ID_CALL_LOG: OnCallLog(); break;
    case ID_RESTORE: RestoreBook(); break;
    default: break;
    }
}

// Returns null when the account has no right to the public book, so the caller must test the
// result. The menu is a child of the page. The greying is fixed at the moment of building and does
// not follow later changes of the selection.
QMenu* CFGAddress2::BuildContextMenu()
{
    if (!HasRight(RIGHT_PUBLIC_BOOK, false))
        return nullptr;
    const QList<int> selected = m_list->GetSelectedRows();
    const bool any = !selected.isEmpty();
    // The lock of the first selected row stands for the whole selection. `any` must be tested
    // first, because first() may not be called on an empty list.
    const bool locked = any && IsRowLocked(selected.first());
    ReadMenuContact();
    const bool search = m_searchResult;
    auto* menu = new QMenu(this);
    const QPointer<CFGAddress2> self(this);
    const auto run = [self](int id) {
        if (self)
            self->OnCommand(id);
    };
    const auto add = [&](QMenu* m, const QString& text, int id, bool enabled) {
        platform::AddMenuCommand(m, text, id, enabled, run);
    };
    const bool canAdd = HasRight(RIGHT_ADD, false);
    // Greyed in a search result in step with OnAddContacts and OnAddGroup, which refuse there as
    // well.
    add(menu, QStringLiteral(" 添加通讯录 "), ID_ADD, canAdd && !search);
    add(menu, QStringLiteral(" 添加用户组 "), ID_ADD_GROUP, canAdd && !search);
    menu->addSeparator();
    add(menu, QStringLiteral(" 修 改 "), ID_MODIFY, HasRight(RIGHT_MODIFY, false) && any && !locked);
    add(menu, QStringLiteral(" 删 除 "), ID_DELETE, HasRight(RIGHT_DELETE, false) && any && !locked);
    menu->addSeparator();
    const bool send = HasRight(RIGHT_SEND_ACCOUNTS, false) && any && !locked;
    add(menu, QStringLiteral(" 发送短信 "), ID_SEND_SMS, send);
    add(menu, QStringLiteral(" 发送传真 "), ID_SEND_FAX, send);
    add(menu, QStringLiteral(" 发送彩信 "), ID_SEND_MMS, send);
    AddDialMenu(menu, run);
    menu->addSeparator();
    add(menu, QStringLiteral(" 查找... "), ID_FIND, true);
    add(menu, QStringLiteral(" 收发日志... "), ID_MESSAGE_LOG, any);
    menu->addSeparator();
    // With no selection or in a search result the copy entry is left out altogether and cut is
    // shown greyed; otherwise both are offered.
    if (!any || search) {
        add(menu, QStringLiteral(" 剪 切 "), ID_CUT, false);
    } else {
        add(menu, QStringLiteral(" 复 制 "), ID_COPY, true);
        add(menu, QStringLiteral(" 剪 切 "), ID_CUT, true);
    }
    // Cut rows cannot be pasted into the group they came from. Cut in group 12 and still showing
    // group 12 with the same code, paste is grey; after a copy m_cut is false and paste stays open
    // there, which duplicates the contacts.
    const bool cutHere = m_cut && m_copySourceUserId == m_groupUserId && m_copySourceCode == m_groupCode;
    add(menu, QStringLiteral(" 粘 贴 "), ID_PASTE, !search && !m_copyBuffer.isEmpty() && !cutHere);
    menu->addSeparator();
    add(menu, QStringLiteral(" 导入通讯录 "), ID_IMPORT, canAdd && !search);
    add(menu, QStringLiteral(" 导出通讯录 "), ID_EXPORT, HasRight(RIGHT_MODIFY, false));
    menu->addSeparator();
    add(menu, QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    return menu;
}

// Keys do not consult the menu's greying, so a condition such as "not in a search result" has to
// be tested in the command's handler too. Key A acts on the list directly and has no command id.
void CFGAddress2::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Insert: OnCommand(ID_ADD); break;
    case Qt::Key_G: OnCommand(ID_ADD_GROUP); break;
    case Qt::Key_Space: OnCommand(ID_MODIFY); break;
    case Qt::Key_Delete: OnCommand(ID_DELETE); break;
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

void CFGAddress2::OnAddContacts()
{
    // The tests run from left to right: the capacity is looked at last, so a full book is not
    // reported to someone who may not add or who is in a search result.
    if (!HasRight(RIGHT_ADD, true) || m_searchResult || CheckCapacity(true))
        return;
    // The new contact starts in the group on show, with UserType 1 marking it as a contact. Unlike
    // OnModify, nothing is sent here after the dialog closes; the dialog gets the page itself to
    // work with.
    _PAddress contact = books::EmptyPAddress();
    shell::SetWide(contact.GroupID, m_groupCode);
    shell::SetWide(contact.UserType, u"1");
    DLG_User_ModifyP dialog(this, this);
    dialog.SetContact(contact, m_groupPath, true, true);
    dialog.DoModal();
}

void CFGAddress2::OnAddGroup()
{
    if (!HasRight(RIGHT_ADD, true) || m_searchResult || CheckCapacity(true))
        return;
    CAdoConnection* db = Database();
    if (!db)
        return;
    // This code is for the dialog. The request carries the parent's code instead, so the locally
    // made one is not what gets sent. No code means no dialog.
    const std::optional<QString> code = groups::MakeChildGroupCode(*db, QStringLiteral("gaddress"), m_groupCode, this);
    if (!code)
        return;
    GroupRecord group{};
    shell::SetWide(group.GroupID, *code);
    const QString creator = FuncView() ? FuncView()->Session().loginName : QString();
    shell::SetWide(group.CreateUser, creator);
    group.CreateTime = platform::ToSystemTime(platform::Clock::Now());
    DLG_Group_Modify dialog(this, db);
    dialog.SetGroupInfo(group, m_groupPath, QStringLiteral("gaddress"));
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    GroupRecord sent = dialog.GetGroupInfo();
    shell::SetWide(sent.GroupID, m_groupCode);   // a new group names its parent
    sent.UserID = 0;
    Send(CMD_ADD_PUBLIC_GROUP, pubbook::MakeGroupRequest(false, CorpId(), sent));
}

void CFGAddress2::OnModify()
{
    if (!HasRight(RIGHT_PUBLIC_BOOK, true))
        return;
    // With several rows selected only the first is edited. The empty test must come before first()
    // is used.
    const QList<int> selected = m_list->GetSelectedRows();
    if (selected.isEmpty() || RefuseLocked(selected.first()))
        return;
    const auto contact = ReadContactRow(Database(), int32_t(m_list->GetItemData(selected.first())));
    if (!contact || !HasRight(RIGHT_MODIFY, false))
        return;
    QString path;
    GetGroupPath(path, shell::GetWide(contact->GroupID));
    DLG_User_ModifyP dialog(this, this);
    dialog.SetContact(books::FromGAddress(*contact), path, false, true);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    GAddressRecord edited = books::ToGAddress(dialog.GetContact());
    // What the editor does not change stays as stored.
    edited.UserID = contact->UserID;
    std::copy(std::begin(contact->UserType), std::end(contact->UserType), edited.UserType);
    std::copy(std::begin(contact->GroupID), std::end(contact->GroupID), edited.GroupID);
    edited.CreateTime = contact->CreateTime;
    // A reply may have moved or removed rows while the editor was open: the edit goes for the
    // contact the editor showed, wherever its row is now, or is refused with the reason.
    const int now = m_list->FindItem(CReportCtrl::ItemValue(uint32_t(contact->UserID)));
    if (now < 0) {
        platform::Prompts::MessageBox(this, kContactGoneText, QStringLiteral("错误"), platform::MB_ICONWARNING);
        return;
    }
    SendModify(now, edited);
}

void CFGAddress2::SendToList(int kind)
{
    SendSelectedToList(kind);
}

void CFGAddress2::OnBeginDrag()
{
    if (HasRight(RIGHT_SEND_ACCOUNTS, false))
        DragSelected();
}

void CFGAddress2::OnImport()
{
    if (m_searchResult)
        return;
    std::vector<ImportFieldDesc> fields;
    // Each field gets its index in ImportFieldNames() along with its name, so the order of that
    // list matters. `fields` is declared before the wizard and therefore outlives it.
    for (int i = 0; i < ImportFieldNames().size(); ++i)
        fields.push_back(MakeImportField(ImportFieldNames()[i], i));
    DLG_User_InportP2 wizard(this);
    if (!wizard.SetFields(fields.data(), int(fields.size()), IMPORT_PUBLIC_BOOK) || wizard.DoModal() != platform::IDOK)
        return;
    // The queue holds pointers to the wizard's records. They are converted into values here,
    // before FreeRecords; the queue must not be read after that call. Null entries are skipped.
    QList<GAddressRecord> records;
    for (const _PAddress* row : wizard.Queue())
        if (row)
            records.append(books::ToGAddress(*row));
    wizard.FreeRecords();
    // RunImport sets UserID, CorpID, UserType, GroupID and CreateTime anew for each row it sends,
    // so their values here do not count. With an empty list it sends nothing, shows no progress
    // and still reports 0 imported contacts.
    RunImport(records);
}

void CFGAddress2::OnExport()
{
    ExportGroup(2);
}

void CFGAddress2::OnMessageLog()
{
    const QList<int> selected = m_list->GetSelectedRows();
    if (selected.isEmpty())
        return;
    // For a group row, or a contact no longer in the local book, this is empty and the dialog is
    // opened with an empty number.
    const auto contact = ReadContactRow(Database(), int32_t(m_list->GetItemData(selected.first())));
    CAdoConnection* db = Database();
    if (!db)
        return;
    // Handed over unopened. It is declared before the dialog so that it is destroyed after it, and
    // the pointer given to SetContact stays valid throughout.
    CAdoRecordSet rs(db);
    DLG_User_Log dialog(this);
    dialog.SetContact(&rs, contact ? shell::GetWide(contact->Mobile) : QString());
    dialog.SetMaskNumbers(MaskNumbers());
    dialog.DoModal();
}

void CFGAddress2::OnCallLog()
{
    // Works from the contact noted for the menu, not from the current selection. An id of 0 or
    // less means there is none, and nothing is sent.
    if (m_menuContact.userId <= 0)
        return;
    // Without a main frame the request goes out with user id 0. The `false` below marks the
    // contact as one of the public book.
    const int32_t userId = g_pMainFrame ? g_pMainFrame->m_nUserID : 0;
    Send(CMD_CONTACT_CALL_LOG, pubbook::MakeCallLogRequest(CorpId(), userId, false, m_menuContact.userId,
                                                           m_menuContact.name));
}
