#include "books/customer/ui/CFKAddress.h"

#include "books/customer/ui/DLG_User_InportK.h"
#include "books/customer/ui/DLG_User_ModifyK.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "platform/ui/MenuCommand.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/groups/GroupCodes.h"
#include "shell/groups/GroupRecord.h"
#include "shell/groups/ui/DLG_Group_Modify.h"
#include "platform/Clock.h"
#include "shell/login/Rights.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"

#include <QMenu>
#include <QPointer>

#include <array>

namespace {
using platform::Prompts;
using namespace UserRights;
}  // namespace

CFKAddress::CFKAddress(QWidget* parent)
    : CBookPage(QStringLiteral("kaddress"), custbook::kCustomerCaption, IDC_LIST, parent)
{
    // The book pages' base lists personal contacts: this book has columns of its own.
    while (m_list->GetColumnCount() > 0)
        m_list->DeleteColumn(0);
    m_list->SetColumns(custbook::kDealerColumns);
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        if (QMenu* menu = BuildContextMenu()) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        }
    });
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(ID_MODIFY); });
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
}

bool CFKAddress::HasRight(uint32_t right, bool show) const
{
    return !g_pMainFrame || g_pMainFrame->CheckRight(right, show);
}

void CFKAddress::AppendContact(const KAddressRecord& c)
{
    AppendRow(custbook::DealerListTexts(c), books::IMAGE_UNKNOWN, c.UserID);
}

bool CFKAddress::ShowGroup(int userId, const custbook::Query& filter, bool wholeBook)
{
    m_searchResult = wholeBook;
    m_list->hide();
    m_list->DeleteAllItems();
    m_groupUserId = userId;
    CAdoConnection* db = Database();
    if (!db) {
        m_list->show();
        return false;
    }
    if (!wholeBook) {
        m_groupCode.clear();
        if (userId != -1) {
            const auto code = groups::GroupRowCode(*db, m_table, userId);
            if (!code) {
                m_list->show();
                return false;
            }
            m_groupCode = *code;
        }
        GetGroupPath(m_groupPath, m_groupCode);
    }
    const custbook::Query query = custbook::DealerListQuery(m_groupCode, wholeBook, filter);
    CAdoRecordSet rs(db);
    if (rs.OpenWith(query.sql, query.params)) {
        for (; !rs.IsEOF(); rs.MoveNext())
            AppendContact(custbook::ReadKAddressRow(rs));
    }
    m_list->show();
    return true;
}

bool CFKAddress::InsertContact(const KAddressRecord& record, bool addToList)
{
    CAdoConnection* db = Database();
    if (!db)
        return false;
    const auto id = custbook::InsertKAddress(*db, record);
    if (!id)
        return false;
    if (addToList) {
        KAddressRecord shown = record;
        shown.UserID = *id;
        AppendContact(shown);
    }
    return true;
}

void CFKAddress::OnCommand(int id)
{
    // Every command works on the book: the right is checked here, not only by the menu.
    if (!HasRight(RIGHT_PERSONAL_BOOK, false))
        return;
    switch (id) {
    case ID_ADD: OnAddContact(); break;
    case ID_ADD_GROUP: OnAddGroup(); break;
    case ID_MODIFY: OnModifyContact(); break;
    case ID_FIND: OnFind(); break;
    case ID_IMPORT:
    case ID_EXPORT: {
        if (id == ID_IMPORT && m_searchResult)
            break;
        DLG_User_InportK dialog(this);
        dialog.SetTarget(this, id == ID_IMPORT ? 1 : 0);
        dialog.DoModal();
        break;
    }
    case ID_DELETE: OnDeleteContacts(); break;
    case ID_SEND_SMS: OnSendSms(); break;
    case ID_REFRESH: OnRefresh(); break;
    case ID_COPY: OnCopy(false); break;
    case ID_CUT: OnCopy(true); break;
    case ID_PASTE: OnPaste(); break;
    default: break;
    }
}

QMenu* CFKAddress::BuildContextMenu()
{
    if (!HasRight(RIGHT_PERSONAL_BOOK, false))
        return nullptr;
    const bool any = m_list->GetSelectedCount() > 0;
    const bool whole = m_searchResult;
    auto* menu = new QMenu(this);
    const QPointer<CFKAddress> self(this);
    const auto run = [self](int id) {
        if (self)
            self->OnCommand(id);
    };
    const auto add = [&](const QString& text, int id, bool enabled) {
        platform::AddMenuCommand(menu, text, id, enabled, run);
    };
    add(QStringLiteral(" 添加用户 "), ID_ADD, !whole);
    add(QStringLiteral(" 添加用户组 "), ID_ADD_GROUP, !whole);
    menu->addSeparator();
    add(QStringLiteral(" 修 改 "), ID_MODIFY, any);
    add(QStringLiteral(" 删 除 "), ID_DELETE, any);
    add(QStringLiteral(" 发送短信 "), ID_SEND_SMS, any && HasRight(RIGHT_SEND, false));
    menu->addSeparator();
    add(QStringLiteral(" 复 制 "), ID_COPY, any && !whole);
    add(QStringLiteral(" 剪 切 "), ID_CUT, any && !whole);
    const bool cutHere = m_cut && m_clipGroupUserId == m_groupUserId;
    add(QStringLiteral(" 粘 贴 "), ID_PASTE, !whole && !m_clip.isEmpty() && !cutHere);
    menu->addSeparator();
    add(QStringLiteral(" 查找... "), ID_FIND, true);
    menu->addSeparator();
    add(QStringLiteral(" 导入通讯录 "), ID_IMPORT, !whole);
    add(QStringLiteral(" 导出通讯录 "), ID_EXPORT, true);
    menu->addSeparator();
    add(QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    return menu;
}

void CFKAddress::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Delete: OnCommand(ID_DELETE); break;
    case Qt::Key_Insert: OnCommand(ID_ADD); break;
    case Qt::Key_G: OnCommand(ID_ADD_GROUP); break;
    case Qt::Key_Space: OnCommand(ID_MODIFY); break;
    case Qt::Key_F: OnCommand(ID_FIND); break;
    case Qt::Key_S: OnCommand(ID_SEND_SMS); break;
    case Qt::Key_R: OnCommand(ID_REFRESH); break;
    case Qt::Key_C: OnCommand(ID_COPY); break;
    case Qt::Key_X: OnCommand(ID_CUT); break;
    case Qt::Key_V: OnCommand(ID_PASTE); break;
    case Qt::Key_A: m_list->SelectAll(); break;
    default: break;
    }
}

void CFKAddress::OnAddContact()
{
    if (m_searchResult)
        return;
    KAddressRecord contact = custbook::EmptyKAddress();
    shell::SetWide(contact.UserType, u"1");
    shell::SetWide(contact.GroupID, m_groupCode);
    DLG_User_ModifyK dialog(this);
    dialog.SetContact(contact, m_groupPath, true, false);
    dialog.DoModal();
}

void CFKAddress::OnAddGroup()
{
    CAdoConnection* db = Database();
    if (m_searchResult || !db)
        return;
    const std::optional<QString> code = groups::MakeChildGroupCode(*db, m_table, m_groupCode, this);
    if (!code)
        return;
    GroupRecord group{};
    shell::SetWide(group.GroupID, *code);
    group.CreateTime = platform::ToSystemTime(platform::Clock::Now());
    DLG_Group_Modify dialog(this, db);
    dialog.SetGroupInfo(group, m_groupPath, m_table);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const GroupRecord made = dialog.GetGroupInfo();
    const QString remark = shell::GetWide(made.BZ);
    // The book has no node in the function tree: the group is only stored.
    db->Execute(QStringLiteral("insert into kaddress (UserType, GroupID, Name, BZ, CreateTime) values ('0', ?, ?, ?, ?)"),
                {CAdoVariant(*code), CAdoVariant(shell::GetWide(made.Name)),
                 remark.isEmpty() ? CAdoVariant(nullptr) : CAdoVariant(remark),
                 CAdoVariant(platform::Clock::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))});
}

void CFKAddress::OnModifyContact()
{
    CAdoConnection* db = Database();
    const QList<int> rows = m_list->GetSelectedRows();
    if (!db || rows.isEmpty())
        return;
    const int row = rows.first();
    const KAddressRecord contact = custbook::ReadKAddress(*db, int32_t(m_list->GetItemData(row)));
    if (!contact.Name[0])
        return;
    QString path;
    GetGroupPath(path, shell::GetWide(contact.GroupID, std::size(contact.GroupID)));
    DLG_User_ModifyK dialog(this);
    dialog.SetContact(contact, path, false, false);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const KAddressRecord edited = dialog.GetContact();
    if (!custbook::UpdateKAddress(*db, edited))
        return;
    const QStringList texts = custbook::DealerListTexts(edited);
    for (int column = 0; column < texts.size(); ++column)
        m_list->SetItemText(row, column + 1, texts[column]);
}

void CFKAddress::OnFind()
{
    KAddressRecord terms = custbook::EmptyKAddress();
    shell::SetWide(terms.UserType, u"1");
    shell::SetWide(terms.GroupID, m_groupCode);
    DLG_User_ModifyK dialog(this);
    dialog.SetContact(terms, m_groupPath, true, true);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // The book is always the local database: its dates are compared in its own form.
    ShowGroup(m_groupUserId, custbook::DealerFindFilter(dialog.GetContact()), dialog.WholeBook());
    if (m_list->GetItemCount() == 0)
        Prompts::MessageBox(this, kNotFoundText, QStringLiteral("信息"), platform::MB_OK | platform::MB_ICONINFORMATION);
}

void CFKAddress::OnDeleteContacts()
{
    if (Prompts::MessageBox(this, QStringLiteral("确实要删除选中的用户吗？"), QStringLiteral("提问"),
                            platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2) !=
        platform::IDYES)
        return;
    CAdoConnection* db = Database();
    if (!db)
        return;
    const QList<int> rows = m_list->GetSelectedRows();
    m_list->hide();
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        CAdoRecordSet rs(db);
        if (rs.OpenWith(QStringLiteral("delete from kaddress where UserID=?"),
                        {CAdoVariant(int32_t(m_list->GetItemData(rows[i])))}))
            m_list->DeleteItem(rows[i]);
    }
    m_list->show();
}

void CFKAddress::OnCopy(bool cut)
{
    CAdoConnection* db = Database();
    if (m_searchResult || !db || m_list->GetSelectedCount() == 0)
        return;
    m_clipGroupUserId = m_groupUserId;
    m_clipGroupCode = m_groupCode;
    m_clip.clear();
    for (int row : m_list->GetSelectedRows())
        m_clip.push_back(custbook::ReadKAddress(*db, int32_t(m_list->GetItemData(row))));
    m_cut = cut;
}

void CFKAddress::OnPaste()
{
    CAdoConnection* db = Database();
    if (m_searchResult || !db || m_clip.isEmpty() || m_clipGroupUserId == m_groupUserId)
        return;
    for (KAddressRecord& entry : m_clip) {
        if (entry.UserID == 0)
            continue;   // a row that was gone when it was copied
        shell::SetWide(entry.GroupID, m_groupCode);
        if (m_cut) {
            CAdoRecordSet rs(db);
            if (!rs.OpenWith(QStringLiteral("update kaddress set GroupID=? where UserID=?"),
                             {CAdoVariant(m_groupCode), CAdoVariant(entry.UserID)}))
                continue;
        } else {
            const auto id = custbook::InsertKAddress(*db, entry);
            if (!id)
                continue;
            entry.UserID = *id;
        }
        AppendContact(entry);
    }
    if (m_cut) {
        m_clip.clear();
        m_clipGroupUserId = 0;
        m_clipGroupCode.clear();
        m_cut = false;
    }
}

void CFKAddress::OnSendSms()
{
    if (!HasRight(RIGHT_SEND, true) || m_list->GetSelectedCount() == 0)
        return;
    CAdoConnection* db = Database();
    std::vector<RecipientRecord> entries;
    for (int row : m_list->GetSelectedRows()) {
        RecipientRecord entry{};
        const int32_t id = int32_t(m_list->GetItemData(row));
        if (db && id > 0) {
            const KAddressRecord c = custbook::ReadKAddress(*db, id);
            shell::SetWide(entry.Name, shell::GetWide(c.Name, std::size(c.Name)));
            shell::SetWide(entry.Mobile, shell::GetWide(c.Mobile, std::size(c.Mobile)));
            shell::SetWide(entry.BZ, shell::GetWide(c.BZ, std::size(c.BZ)));
        }
        entries.push_back(entry);
    }
    if (CFuncView* tree = FuncView())
        tree->AddToSmsList(int(entries.size()), entries.data());
}

namespace custbook {

void RegisterCustomerPages()
{
    CBaseView::RegisterPage(3, [](QWidget* parent) -> CPage* { return new CFKAddress(parent); });
}

}  // namespace custbook
