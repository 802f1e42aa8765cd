/*
 * Ties the shared customer page to the saddress table: members are read, stored and shown as
 * SAddressRecord values, while the base class drives commands, listing and clipboard and calls
 * back into the overrides. A list row carries its UserID, and editing and sending go back to the
 * database with that value instead of trusting the texts on screen. The code of the shown group,
 * m_groupCode, seeds new members and find terms and is what the import wizard is given. ShowPage
 * also routes the tree's two add commands into OnCommand, so they pass the same right test as the
 * row menu.
 */
#include "books/customer/ui/CFSAddress.h"

#include "books/customer/SAddress.h"
#include "books/customer/ui/DLG_User_InportC.h"
#include "books/customer/ui/DLG_User_LogCommand.h"
#include "books/customer/ui/DLG_User_ModifyS.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "shell/login/Rights.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QMenu>
#include <QPointer>

namespace {
using platform::Prompts;
}  // namespace

// The id list must follow the member order of CommandIds. Menu and keys take their ids from that
// struct, so a slip would show only where an ID_ constant is passed directly, as the tree's add
// commands do.
CFSAddress::CFSAddress(QWidget* parent)
    : CCustomerPageOf(QStringLiteral("saddress"), IDC_LIST, custbook::kMemberColumns,
                      {ID_ADD, ID_ADD_GROUP, ID_MODIFY, ID_DELETE, ID_FIND, ID_SEND_SMS, ID_IMPORT, ID_EXPORT,
                       ID_REFRESH, ID_COPY, ID_CUT, ID_PASTE},
                      parent)
{
}

void CFSAddress::AppendListRow(CAdoRecordSet& rs)
{
    AppendRecord(custbook::ReadSAddressRow(rs));
}

void CFSAddress::AppendRecord(const SAddressRecord& s)
{
    AppendRow(custbook::MemberListTexts(s), books::IMAGE_UNKNOWN, s.UserID);
}

SAddressRecord CFSAddress::ReadRecord(CAdoConnection& db, int32_t userId)
{
    return custbook::ReadSAddress(db, userId);
}

SAddressRecord CFSAddress::ReadContact(int32_t userId)
{
    CAdoConnection* db = Database();
    return db ? custbook::ReadSAddress(*db, userId) : custbook::EmptySAddress();
}

std::optional<int32_t> CFSAddress::InsertCopy(CAdoConnection& db, const SAddressRecord& record)
{
    // A copy keeps its dates as they were stored.
    return custbook::InsertSAddress(db, record, false);
}

// The list is touched only once the row is stored. Imported rows arrive with addToList false and
// appear through the refresh at the end of OnImport.
bool CFSAddress::InsertContact(const SAddressRecord& record, bool addToList)
{
    CAdoConnection* db = Database();
    if (!db)
        return false;
    const auto id = custbook::InsertSAddress(*db, record);
    if (!id)
        return false;
    if (addToList) {
        // The new row must carry the UserID the insert gave, or later edits and deletes could not
        // find the member.
        SAddressRecord shown = record;
        shown.UserID = *id;
        // The list shows the dates as they were stored: without their time of day.
        for (SYSTEMTIME* date : {&shown.Birthday, &shown.InDate, &shown.OutDate})
            date->wHour = date->wMinute = date->wSecond = date->wMilliseconds = 0;
        AppendRecord(shown);
    }
    return true;
}

bool CFSAddress::ShowPage(bool reload)
{
    AttachTree(g_pMainFrame ? g_pMainFrame->GetFuncView() : nullptr);
    return CCustomerPageOf::ShowPage(reload);
}

void CFSAddress::AttachTree(CFuncView* tree)
{
    // Handlers are set once a tree. A null tree is simply tried again at the next ShowPage, and
    // m_treeAttached becomes null when its tree is destroyed, so a new tree is taken up.
    if (!tree || tree == m_treeAttached)
        return;
    m_treeAttached = tree;
    // The tree's add commands on this book's nodes: the node already shows its group here.
    const QPointer<CFSAddress> self(this);
    for (int id : {int(ID_ADD), int(ID_ADD_GROUP)})
        tree->SetCommandHandler(id, [self, id] {
            if (self)
                self->OnCommand(id);
        });
}

// OnCommand comes here with an id outside the common set, after testing the book right.
bool CFSAddress::OnBookCommand(int id)
{
    if (id != ID_CONTACT_LOG)
        return false;
    OnContactLog();
    return true;
}

void CFSAddress::AddLogCommands(QMenu* menu, const std::function<void(int)>& run, bool anySelected)
{
    const QString text = QStringLiteral(" 收发日志... ");
    custbook::AddContactLogCommand(menu, text, text, ID_CONTACT_LOG, anySelected, run);
}

void CFSAddress::OnAddContact()
{
    if (m_searchResult)
        return;
    SAddressRecord member = custbook::EmptySAddress();
    // UserType 1 marks a contact; OnAddGroup stores group rows in the same table with 0.
    shell::SetWide(member.UserType, u"1");
    shell::SetWide(member.GroupID, m_groupCode);
    DLG_User_ModifyS dialog(this);
    dialog.SetContact(member, m_groupPath, true, false);
    dialog.DoModal();
}

// Edits the first selected row only, from a record read afresh, and changes the list only after
// the update has succeeded.
void CFSAddress::OnModifyContact()
{
    CAdoConnection* db = Database();
    const QList<int> rows = m_list->GetSelectedRows();
    if (!db || rows.isEmpty())
        return;
    // The contact chosen, by the value its row carries: the list may change while the editor
    // is open, and the edited texts go to the contact's row wherever it is then.
    const CReportCtrl::ItemValue chosen = m_list->GetItemData(rows.first());
    const SAddressRecord member = custbook::ReadSAddress(*db, int32_t(chosen));
    if (member.UserID == 0)
        return;
    QString path;
    // The path comes from the member's own group: in a whole-book list it need not be the group
    // last shown.
    GetGroupPath(path, shell::GetWide(member.GroupID));
    DLG_User_ModifyS dialog(this);
    dialog.SetContact(member, path, false, false);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    SAddressRecord edited = dialog.GetContact();
    if (!custbook::UpdateSAddress(*db, edited))
        return;
    for (SYSTEMTIME* date : {&edited.Birthday, &edited.InDate, &edited.OutDate})
        date->wHour = date->wMinute = date->wSecond = date->wMilliseconds = 0;
    const QStringList texts = custbook::MemberListTexts(edited);
    const int row = m_list->FindItem(chosen);
    // Texts start at list column 1, so texts[0] goes to column 1 and column 0 stays as it is. A
    // negative row means the contact has left the list, and nothing is written.
    for (int column = 0; row >= 0 && column < texts.size(); ++column)
        m_list->SetItemText(row, column + 1, texts[column]);
}

void CFSAddress::OnFind()
{
    SAddressRecord terms = custbook::EmptySAddress();
    shell::SetWide(terms.UserType, u"1");
    shell::SetWide(terms.GroupID, m_groupCode);
    DLG_User_ModifyS dialog(this);
    dialog.SetContact(terms, m_groupPath, true, true);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // Passing the current m_groupUserId keeps that group as the one OnRefresh returns to, without
    // the find terms.
    ShowGroup(m_groupUserId, custbook::MemberFindFilter(dialog.GetContact()), dialog.WholeBook());
    if (m_list->GetItemCount() == 0)
        Prompts::MessageBox(this, kNotFoundText, QStringLiteral("信息"), platform::MB_OK | platform::MB_ICONINFORMATION);
}

void CFSAddress::OnSendSms()
{
    if (!HasRight(UserRights::RIGHT_SEND, true) || m_list->GetSelectedCount() == 0)
        return;
    // Rows deleted meanwhile give no entry.
    const std::vector<RecipientRecord> entries = SelectedEntries();
    if (CFuncView* tree = FuncView(); tree && !entries.empty())
        tree->AddToSmsList(int(entries.size()), entries.data());
}

// Serves both sending and dragging; without a database the result is empty, which both take as
// nothing to do.
std::vector<RecipientRecord> CFSAddress::SelectedEntries()
{
    CAdoConnection* db = Database();
    return db ? custbook::MemberRecipients(*db, SelectedIds()) : std::vector<RecipientRecord>{};
}

void CFSAddress::OnImport()
{
    if (m_searchResult)
        return;
    const std::vector<ImportFieldDesc> fields = custbook::MemberImportFields();
    DLG_User_InportP2 wizard(this);
    // The page is the wizard's sink: rows come back through ImportMember, which stores them
    // without showing them.
    wizard.SetSink(this);
    wizard.SetFields(fields.data(), int(fields.size()), IMPORT_MEMBER_BOOK);
    if (wizard.DoModal() == platform::IDOK)
        OnRefresh();
}

void CFSAddress::OnExport()
{
    DLG_User_InportC dialog(this);
    dialog.SetTarget(m_list, 0, DLG_User_InportC::BOOK_MEMBER);
    dialog.DoModal();
}

void CFSAddress::OnContactLog()
{
    custbook::ShowContactLog(this, Database(), m_list, custbook::kMemberMobileColumn);
}

namespace custbook {

std::vector<ImportFieldDesc> MemberImportFields()
{
    static const char16_t* const kNames[] = {u"客户编号", u"姓 名",   u"昵 称", u"性 别",  u"生 日",
                                             u"入会日期", u"截止日期", u"联系电话", u"手机号码", u"Email",
                                             u"地址",     u"业务员",  u"金额",  u"备注"};
    std::vector<ImportFieldDesc> fields;
    // The position in kNames is the field id: the first name gets 0, the mobile number 8, the
    // remark 13. A name inserted in the middle would renumber all that follow.
    for (int id = 0; id < int(std::size(kNames)); ++id)
        fields.push_back(MakeImportField(QString::fromUtf16(kNames[id]), id));
    return fields;
}

}  // namespace custbook
