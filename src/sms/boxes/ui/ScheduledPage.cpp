/*
 * Gives pages of scheduled messages one list that fills the page and one command path. Menu
 * entries go through OnCommand and list keys through OnListKey; both end in the virtual OnView,
 * OnDelete and OnRefresh that a concrete page supplies. For a delete, SelectedRefs pairs ids with
 * row numbers, and RemoveRows later uses both to take the rows out of the list.
 */
#include "sms/boxes/ui/ScheduledPage.h"

#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/ListPageSupport.h"
#include "platform/Prompt.h"
#include "sms/boxes/ui/ServerTaskPage.h"
#include "sms/boxes/ui/DLG_SmsDSSee.h"

#include <QKeyEvent>
#include <QMenu>

CScheduledPage::CScheduledPage(int listId, const QString& columns, bool clock, QWidget* parent) : CPage(parent)
{
    m_list = listpage::CreatePageList(this, listId, columns);
    // The row picture: the clock of a waiting item.
    if (clock)
        m_list->SetImageList({CServerTaskPage::StateIcons().value(0)});
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
    // A double-click can arrive with a negative row, meaning no item was hit, so only a real row
    // opens the viewer.
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int row, int) {
        if (row >= 0)
            OnView();
    });
    listpage::PopupMenuOnRightClick(m_list, this, [this] { return BuildContextMenu(); });
}

QMenu* CScheduledPage::BuildContextMenu()
{
    // View and delete need a selection and are greyed without one; refresh stays enabled.
    const bool selected = m_list->FindNextSelected(-1) >= 0;
    auto* menu = new QMenu(this);
    auto add = [&](const QString& text, int id, bool enabled) {
        listpage::AddCommand(menu, text, id, enabled, [this](int command) { OnCommand(command); });
    };
    add(QStringLiteral(" 查 看 "), ID_VIEW, selected);
    add(QStringLiteral(" 删 除 "), ID_DELETE, selected);
    if (OffersFind()) {
        menu->addSeparator();
        add(QStringLiteral(" 查找... "), ID_FIND, true);
    }
    menu->addSeparator();
    add(QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    return menu;
}

void CScheduledPage::OnCommand(int id)
{
    switch (id) {
    case ID_VIEW:
        OnView();
        break;
    case ID_DELETE:
        OnDelete();
        break;
    case ID_FIND:
        // The id is checked against OffersFind again because OnCommand is public and can be called
        // without the menu.
        if (OffersFind())
            OnFind();
        break;
    case ID_REFRESH:
        OnRefresh();
        break;
    default:
        break;
    }
}

void CScheduledPage::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Space:
        OnView();
        break;
    case Qt::Key_Delete:
        OnDelete();
        break;
    case Qt::Key_R:
        OnRefresh();
        break;
    case Qt::Key_A:
        m_list->SelectAll();
        break;
    default:
        break;
    }
}

bool CScheduledPage::AskDelete()
{
    return listpage::AskDeleteSelected(this);
}

void CScheduledPage::EmptyList()
{
    listpage::EmptyList(m_list);
}

// With several rows selected only the first is shown. Cells 1 to 4 are passed on and cell 0 is
// left out.
void CScheduledPage::ViewSelected(int mode)
{
    const int row = m_list->FindNextSelected(-1);
    if (row < 0)
        return;
    DLG_SmsDSSee viewer(this, mode);
    viewer.SetTexts(m_list->GetItemText(row, 1), m_list->GetItemText(row, 2), m_list->GetItemText(row, 3),
                    m_list->GetItemText(row, 4));
    viewer.DoModal();
}

std::vector<sms::boxes::ScheduledRef> CScheduledPage::SelectedRefs() const
{
    const QList<int> rows = m_list->GetSelectedRows();
    std::vector<sms::boxes::ScheduledRef> refs;
    refs.reserve(size_t(rows.size()));
    // The row data is narrowed to its low 32 bits and read as a signed id; RemoveRows must narrow
    // the same way or its comparison fails.
    for (int row : rows)
        refs.push_back({int32_t(uint32_t(m_list->GetItemData(row))), row});
    return refs;
}

void CScheduledPage::RemoveRows(const std::vector<sms::boxes::ScheduledRef>& refs)
{
    m_list->hide();
    // Walking backwards keeps the remaining row numbers valid when refs are in ascending row
    // order: for rows 2 and 5, deleting 5 first leaves 2 in place, while deleting 2 first would
    // move 5 to 4.
    for (size_t i = refs.size(); i-- > 0;) {
        const sms::boxes::ScheduledRef& ref = refs[i];
        // An id of 0 never matches, and the range check comes before GetItemData so that a list
        // that has become shorter is not read past its end.
        if (ref.row >= 0 && ref.id != 0 && ref.row < m_list->GetItemCount()
            && int32_t(uint32_t(m_list->GetItemData(ref.row))) == ref.id)
            m_list->DeleteItem(ref.row);
    }
    m_list->show();
}

void CScheduledPage::keyPressEvent(QKeyEvent* e)
{
    if (!listpage::SwallowDialogKey(e))
        CPage::keyPressEvent(e);
}

void CScheduledPage::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    m_list->setGeometry(rect());
}
