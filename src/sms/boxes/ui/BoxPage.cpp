/*
 * Runs a page that lists saved boxes and lets the user open, resend, delete, search and export
 * them. Menu entries and most keys meet in OnCommand, which calls the tree, a virtual of the
 * concrete page or a method here. Rows carry their box id as item data, so actions go from
 * selected row to id and then to the database or tree. LoadList rebuilds the rows from the page's
 * type, its day limit and the current search, and the derived page does the reading and inserting.
 */
#include "sms/boxes/ui/BoxPage.h"

#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/ListPageSupport.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/boxes/ui/DLG_Find_SmsBox.h"
#include "transfer/export/ui/ListExportDialogs.h"

#include <QKeyEvent>
#include <QMenu>

// The derived page passes its box type, command ids and tree calls, so the shared code needs no
// knowledge of the kind of box. No rows are loaded here: reading goes through virtuals that are
// not yet available while the base is being constructed.
CBoxPage::CBoxPage(int boxType, int listId, const QString& columns, const Commands& ids, const TreeCalls& calls,
                   QWidget* parent)
    : CPage(parent), m_boxType(boxType), m_ids(ids), m_calls(calls)
{
    m_list = listpage::CreatePageList(this, listId, columns);
    m_rsExport = std::make_unique<CAdoRecordSet>();
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int row, int) {
        // A double-click that hits no row is ignored.
        if (row >= 0)
            OnOpen();
    });
    listpage::PopupMenuOnRightClick(m_list, this, [this] { return BuildContextMenu(); });
}

CBoxPage::~CBoxPage() = default;

CAdoConnection* CBoxPage::Database() const
{
    // A database given through SetDatabase wins over the main frame's. The result can be null when
    // there is neither, so callers check it.
    if (m_db)
        return m_db;
    return g_pMainFrame ? g_pMainFrame->GetDatabase() : nullptr;
}

CFuncView* CBoxPage::Tree() const
{
    if (m_tree)
        return m_tree;
    return g_pMainFrame ? g_pMainFrame->GetFuncView() : nullptr;
}

bool CBoxPage::Ask(const QString& text, bool defaultNo)
{
    // MB_DEFBUTTON2 makes No the default, so that pressing Enter does not confirm a risky step.
    const unsigned style =
        platform::MB_YESNO | platform::MB_ICONQUESTION | (defaultNo ? unsigned(platform::MB_DEFBUTTON2) : 0u);
    return platform::Prompts::MessageBox(this, text, QStringLiteral("提问"), style) == platform::IDYES;
}

void CBoxPage::OpenBox(bool resend)
{
    const int32_t boxId = BoxIdAt(GetSelectedItem());
    CFuncView* tree = Tree();
    // Nothing happens without a valid id or a tree. The call then goes through one of the two
    // member pointers the page supplied, chosen by `resend`.
    if (boxId <= 0 || !tree)
        return;
    (tree->*(resend ? m_calls.resend : m_calls.open))(boxId);
}

void CBoxPage::AskThenOpen(const QString& question, bool defaultNo, bool resend)
{
    // The selection is tested first, so no question appears when there is nothing to act on.
    if (GetSelectedItem() < 0 || !Ask(question, defaultNo))
        return;
    OpenBox(resend);
}

void CBoxPage::LoadList()
{
    // The list is hidden while it is emptied and refilled, so the rows do not redraw one by one.
    // Without a database it comes back empty.
    m_list->hide();
    m_list->DeleteAllItems();
    if (CAdoConnection* db = Database()) {
        // The export's record set gets the same connection at each reload, so an export works on
        // the database the list was read from.
        m_rsExport->SetAdoConnection(db);
        sms::boxes::BoxQuery query;
        query.boxType = m_boxType;
        query.since = Since();
        query.search = m_search;
        ReadRows(*db, query);
    }
    m_list->show();
}

void CBoxPage::SetBoxId(int row, int32_t boxId)
{
    // The id is stored through uint32_t, and BoxIdAt reverses the same step.
    m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(boxId)));
}

int CBoxPage::GetSelectedItem() const
{
    return m_list->FindNextSelected(-1);
}

int32_t CBoxPage::BoxIdAt(int row) const
{
    // Row -1, meaning no selection, gives 0, which callers treat as no box.
    return row < 0 ? 0 : int32_t(uint32_t(m_list->GetItemData(row)));
}

int CBoxPage::RowOfBox(int32_t boxId) const
{
    for (int r = 0; r < m_list->GetItemCount(); ++r)
        if (BoxIdAt(r) == boxId)
            return r;
    return -1;
}

QMenu* CBoxPage::BuildContextMenu()
{
    // The selection is read once, as the menu is built; it enables open, resend and delete. The
    // other entries need no row.
    const bool selected = GetSelectedItem() >= 0;
    auto* menu = new QMenu(this);
    auto add = [&](const QString& text, int id, bool enabled) {
        QAction* a = listpage::AddCommand(menu, text, id, enabled, [this](int command) { OnCommand(command); });
        platform::SetControlId(a, id);
    };
    add(QStringLiteral(" 新建列表 "), m_ids.newList, true);
    add(OpenText(), m_ids.open, selected);
    add(ResendText(), m_ids.resend, selected);
    add(QStringLiteral(" 删 除 "), m_ids.remove, selected);
    menu->addSeparator();
    add(QStringLiteral(" 导出... "), m_ids.exportList, true);
    add(QStringLiteral(" 查找... "), m_ids.find, true);
    menu->addSeparator();
    add(QStringLiteral(" 刷 新 "), m_ids.refresh, true);
    return menu;
}

void CBoxPage::OnCommand(int id)
{
    if (id == m_ids.newList) {
        if (CFuncView* tree = Tree())
            (tree->*m_calls.newList)();
    } else if (id == m_ids.open) {
        OnOpen();
    } else if (id == m_ids.resend) {
        OnResend();
    } else if (id == m_ids.remove) {
        DeleteSelected();
    } else if (id == m_ids.exportList) {
        OnExport();
    } else if (id == m_ids.find) {
        OnFind();
    } else if (id == m_ids.refresh) {
        LoadList();
    }
}

void CBoxPage::OnListKey(int key)
{
    // Keys go through OnCommand with the page's own ids, so a key and its menu entry cannot drift
    // apart. Select all has no command and acts on the list directly.
    switch (key) {
    case Qt::Key_Insert: OnCommand(m_ids.newList); break;
    case Qt::Key_Space: OnCommand(m_ids.open); break;
    case Qt::Key_S: OnCommand(m_ids.resend); break;
    case Qt::Key_Delete: OnCommand(m_ids.remove); break;
    case Qt::Key_F: OnCommand(m_ids.find); break;
    case Qt::Key_R: OnCommand(m_ids.refresh); break;
    case Qt::Key_A: m_list->SelectAll(); break;
    default: break;
    }
}

void CBoxPage::DeleteSelected()
{
    const QList<int> rows = m_list->GetSelectedRows();
    CAdoConnection* db = Database();
    if (rows.isEmpty() || !db)
        return;
    // The ids are taken before anything is deleted, because row numbers can shift or the list can
    // be reloaded during the loop.
    std::vector<int32_t> boxIds;
    for (int row : rows)
        boxIds.push_back(BoxIdAt(row));
    m_list->hide();
    // Works from the last collected row to the first. With rows 2 and 5 in ascending order,
    // removing 5 first leaves row 2 where it was.
    for (size_t i = boxIds.size(); i-- > 0;) {
        const int32_t boxId = boxIds[i];
        if (boxId <= 0)
            continue;
        // The box being edited needs a Yes, and its send list must be saved and replaced first. A
        // No or a failed save skips this box only; the loop goes on with the others.
        if (HeldBoxId() == boxId) {
            if (!Ask(QStringLiteral("要删除的列表正中编辑，是否确实删除？"), true))
                continue;
            if (!SaveAndStartNewList())
                continue;
        }
        // The row goes only when the box and its recipients went. The send list's save may have
        // reloaded the page meanwhile: the row is found by its box.
        if (!RemoveBox(*db, boxId))
            continue;
        int row = rows[qsizetype(i)];
        // The remembered row is used if it still shows this box; otherwise the list is searched.
        // When a reload has already dropped the box, RowOfBox gives -1 and there is no row to
        // remove.
        if (BoxIdAt(row) != boxId)
            row = RowOfBox(boxId);
        if (row >= 0)
            m_list->DeleteItem(row);
    }
    m_list->show();
}

void CBoxPage::OnFind()
{
    DLG_Find_SmsBox dialog(this);
    PrepareFind(dialog);
    // SearchByDate decides both whether the dialog offers dates and, below, whether they count in
    // the search.
    dialog.EnableDateRange(SearchByDate() ? 1 : 0);
    // Any result other than 1 leaves the list and the search as they were.
    if (dialog.DoModal() != 1)
        return;
    sms::boxes::BoxSearch search;
    search.useDates = SearchByDate();
    search.from = dialog.StartDate();
    search.to = dialog.EndDate();
    search.text = dialog.Text();
    m_search = search;
    LoadList();
    // LoadList has copied the condition into its query by now. Clearing it makes the next refresh
    // show the unsearched list again.
    m_search.reset();
}

void CBoxPage::OnExport()
{
    DLG_SmsList_Export dialog(this);
    // The dialog borrows the record set and the list; the page keeps both and outlives the modal
    // call.
    dialog.SetSource(m_rsExport.get(), m_list, ExportTextField());
    dialog.DoModal();
}

void CBoxPage::keyPressEvent(QKeyEvent* e)
{
    // OK and Cancel of a page do nothing.
    if (!listpage::SwallowDialogKey(e))
        CPage::keyPressEvent(e);
}

void CBoxPage::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    // The list fills the whole page, so it follows each size change.
    m_list->setGeometry(rect());
}
