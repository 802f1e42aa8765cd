/*
 * Keeps a set of forwarding targets as rows of a report list and lets the user edit them. The rows
 * themselves are the data: Fill writes records into them, Records builds records back from their
 * texts, and no second copy is held. Menu picks and outside command ids both go through OnCommand,
 * which calls the matching edit method. Column 0 is just a running number, so it is derived from
 * the row position and left out of the records.
 */
#include "selfservice/ui/ForwardUserList.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/MenuCommand.h"
#include "selfservice/ui/DLG_ZFUser.h"

#include <QMenu>

namespace selfservice {

ForwardUserList::ForwardUserList(QWidget* owner, int listId, const QString& columns, int firstCommand)
    : m_owner(owner), m_list(new CReportCtrl(owner)), m_firstCommand(firstCommand)
{
    platform::SetControlId(m_list, listId);
    m_list->SetColumns(columns);
    m_list->SetGridLines(true);
    // The handler captures this object, so it must live as long as the list can report double
    // clicks. A negative row means that no row was hit.
    QObject::connect(m_list, &CReportCtrl::ItemDoubleClicked, owner, [this](int row, int) {
        if (row >= 0)
            Modify();
    });
}

void ForwardUserList::Fill(const std::vector<ForwardUserRecord>& records)
{
    m_list->DeleteAllItems();
    for (const ForwardUserRecord& r : records) {
        const int n = m_list->GetItemCount();
        m_list->InsertItemEx(n, {QString::number(n + 1), ForwardName(r), ForwardMobile(r)});
    }
}

std::vector<ForwardUserRecord> ForwardUserList::Records() const
{
    std::vector<ForwardUserRecord> out;
    const int n = m_list->GetItemCount();
    out.reserve(size_t(n));
    // Column 0 is skipped; name and mobile come from columns 1 and 2, as Fill and Add wrote them.
    for (int row = 0; row < n; ++row)
        out.push_back(MakeForwardUser(m_list->GetItemText(row, 1), m_list->GetItemText(row, 2)));
    return out;
}

bool ForwardUserList::OnCommand(int id)
{
    // Commands are told apart by their offset: with a first command of 100, id 102 gives 2 and
    // deletes, while 104 gives 4 and is left to the caller.
    switch (id - m_firstCommand) {
    case CMD_ADD: Add(); return true;
    case CMD_MODIFY: Modify(); return true;
    case CMD_DELETE: Delete(); return true;
    case CMD_CLEAR: Clear(); return true;
    default: return false;
    }
}

QMenu* ForwardUserList::BuildMenu()
{
    auto* menu = new QMenu(m_owner);
    const bool selected = m_list->FindNextSelected(-1) >= 0;
    // Menu picks take the same path as commands from outside. The menu calls back into this
    // object, so it must not outlive it.
    const auto run = [this](int id) { OnCommand(id); };
    platform::AddMenuCommand(menu, QStringLiteral(" 添加号码 "), m_firstCommand + CMD_ADD, true, run);
    platform::AddMenuCommand(menu, QStringLiteral(" 修 改 "), m_firstCommand + CMD_MODIFY, selected, run);
    platform::AddMenuCommand(menu, QStringLiteral(" 删 除 "), m_firstCommand + CMD_DELETE, selected, run);
    menu->addSeparator();
    platform::AddMenuCommand(menu, QStringLiteral(" 清空 "), m_firstCommand + CMD_CLEAR, true, run);
    return menu;
}

void ForwardUserList::Add()
{
    DLG_ZFUser editor(m_owner);
    if (editor.DoModal() != platform::IDOK)
        return;
    const ForwardUserRecord r = editor.GetUser();
    const int n = m_list->GetItemCount();
    m_list->InsertItemEx(n, {QString::number(n + 1), ForwardName(r), ForwardMobile(r)});
}

void ForwardUserList::Modify()
{
    const int row = m_list->FindNextSelected(-1);
    if (row < 0)
        return;
    DLG_ZFUser editor(m_owner);
    editor.SetUser(MakeForwardUser(m_list->GetItemText(row, 1), m_list->GetItemText(row, 2)));
    // The key is taken before the dialog runs, because a row index may mean another row by the
    // time the dialog closes.
    const CReportCtrl::RowKey key = m_list->GetRowKey(row);
    if (editor.DoModal() != platform::IDOK)
        return;
    // The edit goes to the row chosen, wherever the list has put it meanwhile.
    const int now = m_list->FindRowKey(key);
    // The row went away while the dialog was open, so the edit is dropped.
    if (now < 0)
        return;
    const ForwardUserRecord r = editor.GetUser();
    m_list->SetItemText(now, 1, ForwardName(r));
    m_list->SetItemText(now, 2, ForwardMobile(r));
}

void ForwardUserList::Delete()
{
    const int row = m_list->FindNextSelected(-1);
    if (row < 0)
        return;
    m_list->DeleteItem(row);
    // Rows below the deleted one move up and would keep their old numbers: deleting row 2 of 1, 2,
    // 3 would leave 1, 3.
    Renumber();
}

void ForwardUserList::Clear()
{
    m_list->DeleteAllItems();
}

void ForwardUserList::Renumber()
{
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        m_list->SetItemText(row, 0, QString::number(row + 1));
}

}  // namespace selfservice
