/*
 * Fills the contact list for one group or a find, and sends menu entries, double clicks and
 * command keys through OnCommand, which tests the book right before a handler runs. ShowGroup sets
 * the state the rest relies on: m_groupUserId, m_groupCode and m_groupPath describe the group, and
 * m_searchResult marks a whole-book list, for which the menu turns off adding, importing, copying
 * and pasting. Deleting takes the UserID from each row's item data. The copied records live in the
 * header's template; here only their origin and the cut flag are kept.
 */
#include "books/customer/ui/CustomerPage.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/ui/MenuCommand.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/groups/GroupCodes.h"
#include "shell/groups/GroupRecord.h"
#include "shell/groups/ui/DLG_Group_Modify.h"
#include "shell/login/Rights.h"
#include "shell/ui/CMainFrame.h"

#include <QMenu>
#include <QPointer>

namespace {
using platform::Prompts;
using namespace UserRights;
}  // namespace

CCustomerPage::CCustomerPage(const QString& table, int listId, const QString& columns, const CommandIds& ids,
                             QWidget* parent)
    : CBookPage(table, custbook::kCustomerCaption, listId, parent), m_ids(ids)
{
    // The book pages' base lists personal contacts: this book has columns of its own.
    while (m_list->GetColumnCount() > 0)
        m_list->DeleteColumn(0);
    m_list->SetColumns(columns);
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        if (QMenu* menu = BuildContextMenu()) {
            // popup returns at once, so the menu must delete itself on closing. No menu is built
            // when the book right is missing.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        }
    });
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(m_ids.modify); });
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
}

void CCustomerPage::OnBeginDrag()
{
    // Without the send right no drag starts, and nothing is said.
    if (!HasRight(RIGHT_SEND, false) || m_list->GetSelectedCount() == 0)
        return;
    const std::vector<RecipientRecord> entries = SelectedEntries();
    // A selection can give no entries, and an empty drag is not started.
    if (!entries.empty())
        DragRecipients(entries);
}

bool CCustomerPage::HasRight(uint32_t right, bool show) const
{
    return !g_pMainFrame || g_pMainFrame->CheckRight(right, show);
}

// The list is hidden while it fills, so each early return has to show it again. The search flag
// and m_groupUserId are set before the database is tested and so change even when the result is
// false.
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
    // A whole-book find leaves m_groupCode and m_groupPath at the group shown before, so the next
    // find dialog still starts from it.
    if (!wholeBook) {
        m_groupCode.clear();
        // With -1 there is no group row to look up and the code stays empty. Any other id must
        // have a row in the book's table, which holds groups and contacts alike.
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
    const custbook::Query query = custbook::BookListQuery(m_table, m_groupCode, wholeBook, filter);
    CAdoRecordSet rs(db);
    // A failed statement leaves the list as far as it was filled.
    if (rs.OpenWith(query.sql, query.params)) {
        for (; !rs.IsEOF(); rs.MoveNext())
            AppendListRow(rs);
    }
    m_list->show();
    return true;
}

void CCustomerPage::OnCommand(int id)
{
    // Every command works on the book: the right is checked here, not only by the menu.
    if (!HasRight(RIGHT_PERSONAL_BOOK, false))
        return;
    // The ids are values given by each book at run time, so they are compared one by one; a switch
    // would need constants.
    const CommandIds& c = m_ids;
    if (id == c.add)
        OnAddContact();
    else if (id == c.addGroup)
        OnAddGroup();
    else if (id == c.modify)
        OnModifyContact();
    else if (id == c.remove)
        OnDeleteContacts();
    else if (id == c.find)
        OnFind();
    else if (id == c.sendSms)
        OnSendSms();
    else if (id == c.import) {
        // Imported rows need a group to go into, so a whole-book list refuses here too, whichever
        // way the command came.
        if (!m_searchResult)
            OnImport();
    } else if (id == c.exportTo)
        OnExport();
    else if (id == c.refresh)
        OnRefresh();
    else if (id == c.copy)
        OnCopy(false);
    else if (id == c.cut)
        OnCopy(true);
    else if (id == c.paste)
        OnPaste();
    else
        OnBookCommand(id);
}

// After a cut in group 12 this is false while 12 is shown and true once group 15 is. It only
// enables the menu entry; OnPaste makes its own tests.
bool CCustomerPage::CanPaste(bool clipEmpty) const
{
    return !m_searchResult && !clipEmpty && !(m_cut && m_clipGroupUserId == m_groupUserId);
}

// Resets the origin and the cut flag only; the records are in the template's m_clip, which OnPaste
// clears just before.
void CCustomerPage::ForgetClip()
{
    m_clipGroupUserId = 0;
    m_clipGroupCode.clear();
    m_cut = false;
}

QMenu* CCustomerPage::BuildContextMenu()
{
    if (!HasRight(RIGHT_PERSONAL_BOOK, false))
        return nullptr;
    const bool any = m_list->GetSelectedCount() > 0;
    const bool whole = m_searchResult;
    auto* menu = new QMenu(this);
    // The entries reach the page through a QPointer, so a command run after the page is gone does
    // nothing.
    const QPointer<CCustomerPage> self(this);
    const std::function<void(int)> run = [self](int id) {
        if (self)
            self->OnCommand(id);
    };
    const auto add = [&](const QString& text, int id, bool enabled) {
        platform::AddMenuCommand(menu, text, id, enabled, run);
    };
    add(QStringLiteral(" 添加用户 "), m_ids.add, !whole);
    add(QStringLiteral(" 添加用户组 "), m_ids.addGroup, !whole);
    menu->addSeparator();
    add(QStringLiteral(" 修 改 "), m_ids.modify, any);
    add(QStringLiteral(" 删 除 "), m_ids.remove, any);
    // Sending needs a right of its own besides the book right tested above.
    add(QStringLiteral(" 发送短信 "), m_ids.sendSms, any && HasRight(RIGHT_SEND, false));
    menu->addSeparator();
    add(QStringLiteral(" 复 制 "), m_ids.copy, any && !whole);
    add(QStringLiteral(" 剪 切 "), m_ids.cut, any && !whole);
    add(QStringLiteral(" 粘 贴 "), m_ids.paste, CanPaste(ClipboardCount() == 0));
    menu->addSeparator();
    add(QStringLiteral(" 查找... "), m_ids.find, true);
    menu->addSeparator();
    // Counting the actions before and after shows whether the book added any; without that test a
    // book with none would get two separators in a row.
    const int before = int(menu->actions().size());
    AddLogCommands(menu, run, any);
    if (int(menu->actions().size()) != before)
        menu->addSeparator();
    add(QStringLiteral(" 导入通讯录 "), m_ids.import, !whole);
    add(QStringLiteral(" 导出通讯录 "), m_ids.exportTo, true);
    menu->addSeparator();
    add(QStringLiteral(" 刷 新 "), m_ids.refresh, true);
    return menu;
}

// The modifiers were dropped on the way here, so C and Ctrl+C both copy. Apart from select all,
// keys go through OnCommand and its right test.
void CCustomerPage::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Delete: OnCommand(m_ids.remove); break;
    case Qt::Key_Insert: OnCommand(m_ids.add); break;
    case Qt::Key_G: OnCommand(m_ids.addGroup); break;
    case Qt::Key_Space: OnCommand(m_ids.modify); break;
    case Qt::Key_F: OnCommand(m_ids.find); break;
    case Qt::Key_S: OnCommand(m_ids.sendSms); break;
    case Qt::Key_R: OnCommand(m_ids.refresh); break;
    case Qt::Key_C: OnCommand(m_ids.copy); break;
    case Qt::Key_X: OnCommand(m_ids.cut); break;
    case Qt::Key_V: OnCommand(m_ids.paste); break;
    case Qt::Key_A: m_list->SelectAll(); break;
    default: break;
    }
}

// The group code is made before the dialog opens, and the insert uses that code, not one from the
// dialog. The tree hears of the group only once its row exists.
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
    CAdoRecordSet rs(db);
    // UserType 0 marks a group row. A table name cannot be bound as a parameter and is put into
    // the text, while the entered values are bound; an empty remark is stored as null. The time is
    // taken anew, so it is that of the insert, not of opening the dialog.
    if (!rs.OpenWith(QStringLiteral("insert into %1 (UserType, GroupID, Name, BZ, CreateTime) values ('0', ?, ?, ?, ?)")
                         .arg(m_table),
                     {CAdoVariant(*code), CAdoVariant(shell::GetWide(made.Name)),
                      remark.isEmpty() ? CAdoVariant(nullptr) : CAdoVariant(remark),
                      CAdoVariant(platform::Clock::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))}))
        return;
    // The id must be read before anything else is inserted over this connection.
    AddGroupNode(shell::GetWide(made.Name), m_groupUserId, int(db->GetLastInsertId()));
}

void CCustomerPage::OnDeleteContacts()
{
    // No is the default button, so a stray Enter deletes nothing.
    if (Prompts::MessageBox(this, QStringLiteral("确实要删除选中的用户吗？"), QStringLiteral("提问"),
                            platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2) !=
        platform::IDYES)
        return;
    CAdoConnection* db = Database();
    if (!db)
        return;
    const QList<int> rows = m_list->GetSelectedRows();
    m_list->hide();
    // Goes from the last row up, relying on ascending row numbers: with rows 2 and 5 selected,
    // removing 2 first would move the other to 4. A row whose delete fails stays in the list.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        CAdoRecordSet rs(db);
        if (rs.OpenWith(QStringLiteral("delete from %1 where UserID=?").arg(m_table),
                        {CAdoVariant(int32_t(m_list->GetItemData(rows[i])))}))
            m_list->DeleteItem(rows[i]);
    }
    m_list->show();
}
