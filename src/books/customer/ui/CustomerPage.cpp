#include "books/customer/ui/CustomerPage.h"

#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/CUserDropTarget.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/ui/MenuCommand.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/groups/GroupCodes.h"
#include "shell/groups/GroupRecord.h"
#include "shell/groups/ui/DLG_Group_Modify.h"
#include "shell/login/Rights.h"
#include "shell/session/FuncTree.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/sendlist/UserDragMime.h"
#include "shell/ui/CMainFrame.h"

#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace {
using platform::Prompts;
using namespace UserRights;

// The tree's entries of each book that its page carries out (the same ids as the page's).
struct TreeEntries {
    int book;
    int ids[3];
};
constexpr TreeEntries kTreeEntries[] = {{session::BOOK_DEALER, {1244, 1245, 1255}},
                                        {session::BOOK_OWNER, {1254, 1255, 1265}}};
}  // namespace

CCustomerPage::CCustomerPage(const QString& table, const QString& columns, int listId, const Commands& ids,
                             QWidget* parent)
    : CBookPage(table, QStringLiteral("客户通讯录"), listId, parent), m_ids(ids)
{
    // The book pages' base lists personal contacts: each customer book has columns of its own.
    while (m_list->GetColumnCount() > 0)
        m_list->DeleteColumn(0);
    m_list->SetColumns(columns);
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        if (QMenu* menu = BuildContextMenu()) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        }
    });
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(m_ids.modify); });
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
}

bool CCustomerPage::HasRight(uint32_t right, bool show) const
{
    return !g_pMainFrame || g_pMainFrame->CheckRight(right, show);
}

bool CCustomerPage::event(QEvent* e)
{
    if (platform::DispatchMessageEvent(e, this))
        return true;
    return CBookPage::event(e);
}

platform::LRESULT CCustomerPage::OnMessage(unsigned message, platform::WPARAM, platform::LPARAM)
{
    if (message == WM_LIST_BEGINDRAG)
        OnBeginDrag();
    return 0;
}

bool CCustomerPage::ShowGroup(int userId, const custbook::Query& filter, bool wholeBook)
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
    const custbook::Query query = custbook::ListQuery(m_table, m_groupCode, wholeBook, filter);
    CAdoRecordSet rs(db);
    if (rs.OpenWith(query.sql, query.params)) {
        for (; !rs.IsEOF(); rs.MoveNext())
            AppendFromRow(rs);
    }
    m_list->show();
    return true;
}

void CCustomerPage::OnCommand(int id)
{
    // Every command works on the book: the right is checked here, not only by the menu.
    if (!HasRight(RIGHT_PERSONAL_BOOK, false) || OnOwnCommand(id))
        return;
    if (id == m_ids.add)
        OnAddContact();
    else if (id == m_ids.addGroup)
        OnAddGroup();
    else if (id == m_ids.modify)
        OnModifyContact();
    else if (id == m_ids.remove)
        OnDeleteContacts();
    else if (id == m_ids.send)
        OnSendSms();
    else if (id == m_ids.copy)
        OnCopy(false);
    else if (id == m_ids.cut)
        OnCopy(true);
    else if (id == m_ids.paste)
        OnPaste();
    else if (id == m_ids.find)
        OnFind();
    else if (id == m_ids.import && !m_searchResult)
        OnImport();
    else if (id == m_ids.exportIds)
        OnExport();
    else if (id == m_ids.refresh)
        OnRefresh();
}

void CCustomerPage::AddCommand(QMenu* menu, const QString& text, int id, bool enabled)
{
    const QPointer<CCustomerPage> self(this);
    platform::AddMenuCommand(menu, text, id, enabled, [self](int command) {
        if (self)
            self->OnCommand(command);
    });
}

QMenu* CCustomerPage::BuildContextMenu()
{
    if (!HasRight(RIGHT_PERSONAL_BOOK, false))
        return nullptr;
    const bool any = m_list->GetSelectedCount() > 0;
    const bool whole = m_searchResult;
    auto* menu = new QMenu(this);
    AddCommand(menu, QStringLiteral(" 添加用户 "), m_ids.add, !whole);
    AddCommand(menu, QStringLiteral(" 添加用户组 "), m_ids.addGroup, !whole);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral(" 修 改 "), m_ids.modify, any);
    AddCommand(menu, QStringLiteral(" 删 除 "), m_ids.remove, any);
    AddCommand(menu, QStringLiteral(" 发送短信 "), m_ids.send, any && HasRight(RIGHT_SEND, false));
    menu->addSeparator();
    AddCommand(menu, QStringLiteral(" 复 制 "), m_ids.copy, any && !whole);
    AddCommand(menu, QStringLiteral(" 剪 切 "), m_ids.cut, any && !whole);
    // The menu offers a copy back into its own group; the paste itself refuses it.
    const bool cutHere = m_cut && m_clipGroupUserId == m_groupUserId;
    AddCommand(menu, QStringLiteral(" 粘 贴 "), m_ids.paste, !whole && ClipboardCount() > 0 && !cutHere);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral(" 查找... "), m_ids.find, true);
    menu->addSeparator();
    AddOwnItems(menu, any);
    AddCommand(menu, QStringLiteral(" 导入通讯录 "), m_ids.import, !whole);
    AddCommand(menu, QStringLiteral(" 导出通讯录 "), m_ids.exportIds, true);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral(" 刷 新 "), m_ids.refresh, true);
    return menu;
}

void CCustomerPage::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Delete: OnCommand(m_ids.remove); break;
    case Qt::Key_Insert: OnCommand(m_ids.add); break;
    case Qt::Key_G: OnCommand(m_ids.addGroup); break;
    case Qt::Key_Space: OnCommand(m_ids.modify); break;
    case Qt::Key_F: OnCommand(m_ids.find); break;
    case Qt::Key_S: OnCommand(m_ids.send); break;
    case Qt::Key_R: OnCommand(m_ids.refresh); break;
    case Qt::Key_C: OnCommand(m_ids.copy); break;
    case Qt::Key_X: OnCommand(m_ids.cut); break;
    case Qt::Key_V: OnCommand(m_ids.paste); break;
    case Qt::Key_A: m_list->SelectAll(); break;
    default: break;
    }
}

void CCustomerPage::OnAddGroup()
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
    const QString name = shell::GetWide(made.Name);
    CAdoRecordSet rs(db);
    if (!rs.OpenWith(QStringLiteral("insert into %1 (UserType, GroupID, Name, BZ, CreateTime) values ('0', ?, ?, ?, ?)")
                         .arg(m_table),
                     {CAdoVariant(*code), CAdoVariant(name), remark.isEmpty() ? CAdoVariant(nullptr) : CAdoVariant(remark),
                      CAdoVariant(platform::Clock::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))}))
        return;
    AddGroupNode(name, m_groupUserId, int(db->GetLastInsertId()));
}

void CCustomerPage::OnDeleteContacts()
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
        if (custbook::DeleteRow(*db, m_table, int32_t(m_list->GetItemData(rows[i]))))
            m_list->DeleteItem(rows[i]);
    }
    m_list->show();
}

std::vector<RecipientRecord> CCustomerPage::RowEntries()
{
    std::vector<RecipientRecord> entries;
    for (int row : m_list->GetSelectedRows()) {
        RecipientRecord entry{};
        DragEntry(int32_t(m_list->GetItemData(row)), entry);
        entries.push_back(entry);
    }
    return entries;
}

void CCustomerPage::OnBeginDrag()
{
    if (!HasRight(RIGHT_SEND, false) || m_list->GetSelectedCount() == 0)
        return;
    const std::vector<RecipientRecord> entries = RowEntries();
    auto* data = new CUserDragMime([entries] { return EncodeUserDragData(entries.data(), entries.size()); });
    RunUserDrag(this, data, this, -1);
}

bool CCustomerPage::StartCopy(bool cut)
{
    if (m_searchResult || !Database() || m_list->GetSelectedCount() == 0)
        return false;
    m_clipGroupUserId = m_groupUserId;
    m_clipGroupCode = m_groupCode;
    m_cut = cut;
    return true;
}

bool CCustomerPage::CanPaste(int count) const
{
    return !m_searchResult && count > 0 && m_clipGroupUserId != m_groupUserId;
}

void CCustomerPage::AttachTree(CFuncView* tree, CBaseView* host)
{
    if (!tree)
        return;
    const QPointer<CFuncView> view(tree);
    const QPointer<CBaseView> pages(host);
    for (const TreeEntries& entries : kTreeEntries) {
        for (int id : entries.ids) {
            tree->SetCommandHandler(id, [view, pages, id] {
                // The main frame's page host unless the caller gave one.
                CBaseView* host = pages ? pages.data() : g_pMainFrame ? g_pMainFrame->GetBaseView() : nullptr;
                if (!view || !host || !(view->Session().rights & RIGHT_PERSONAL_BOOK))
                    return;
                const int book = view->GetBookKind(view->SelectedNode());
                for (const TreeEntries& e : kTreeEntries) {
                    if (e.book != book || std::find(std::begin(e.ids), std::end(e.ids), id) == std::end(e.ids))
                        continue;
                    if (auto* page = dynamic_cast<CCustomerPage*>(host->Page(session::PageOfBook(book))))
                        page->OnCommand(id);
                }
            });
        }
    }
}
