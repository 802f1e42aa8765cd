#include "sms/boxes/ui/SmsBoxPages.h"

#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/ListPageSupport.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/ShellCommands.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/boxes/ui/CFSmsDS.h"
#include "sms/boxes/ui/CFSmsTask.h"
#include "sms/boxes/ui/DLG_Find_SmsBox.h"
#include "sms/ui/DLG_Send.h"
#include "transfer/export/ui/ListExportDialogs.h"

#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

using platform::Prompts;

namespace {

bool AskYesNo(QWidget* parent, const QString& text)
{
    return Prompts::MessageBox(parent, text, QStringLiteral("提问"),
                               platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
           == platform::IDYES;
}

}  // namespace

CSmsBoxPage::CSmsBoxPage(int boxType, int templateId, int listId, const QString& columns, const Commands& ids,
                         QWidget* parent)
    : CPage(parent), m_boxType(boxType), m_ids(ids)
{
    Q_UNUSED(templateId);
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, listId);
    m_list->SubclassHeader();
    m_list->SetColumns(columns);
    m_list->SetGridLines(true);
    m_list->setGeometry(rect());
    m_rsList = std::make_unique<CAdoRecordSet>();
    m_rsExport = std::make_unique<CAdoRecordSet>();
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int row, int) {
        if (row >= 0)
            OnOpen();
    });
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        QMenu* menu = BuildContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
}

CSmsBoxPage::~CSmsBoxPage() = default;

CAdoConnection* CSmsBoxPage::Database() const
{
    if (m_db)
        return m_db;
    return g_pMainFrame ? g_pMainFrame->GetDatabase() : nullptr;
}

CFuncView* CSmsBoxPage::Tree() const
{
    if (m_tree)
        return m_tree;
    return g_pMainFrame ? g_pMainFrame->GetFuncView() : nullptr;
}

DLG_Send* CSmsBoxPage::SmsList() const
{
    CFuncView* tree = Tree();
    return tree ? dynamic_cast<DLG_Send*>(tree->SendList(ISendList::SMS)) : nullptr;
}

void CSmsBoxPage::LoadList()
{
    m_list->hide();
    m_list->DeleteAllItems();
    CAdoConnection* db = Database();
    if (db) {
        m_rsList->SetAdoConnection(db);
        m_rsExport->SetAdoConnection(db);
        sms::boxes::BoxQuery query;
        query.boxType = m_boxType;
        query.since = Since();
        query.search = m_search;
        std::vector<sms::boxes::BoxRow> rows;
        sms::boxes::ReadBoxes(*db, query, [&rows](const sms::boxes::BoxRow& r) { rows.push_back(r); });
        // Each box goes on top of those read before it: the newest stands first with the
        // highest number.
        for (size_t i = rows.size(); i-- > 0;) {
            const sms::boxes::BoxRow& r = rows[i];
            const QString number = QString::number(i + 1);
            const QString created = sms::boxes::FormatBoxTime(r.created);
            const QString count = QString::number(r.recipients);
            const QString timer = sms::boxes::FormatBoxTime(r.timer);
            const int row = m_list->InsertItemEx(m_list->GetItemCount(), number, {created, count, timer, r.msg});
            m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(r.boxId)));
        }
    }
    m_list->show();
}

int CSmsBoxPage::GetSelectedItem() const
{
    return m_list->FindNextSelected(-1);
}

int32_t CSmsBoxPage::BoxIdAt(int row) const
{
    return row < 0 ? 0 : int32_t(uint32_t(m_list->GetItemData(row)));
}

int CSmsBoxPage::RowOfBox(int32_t boxId) const
{
    for (int r = 0; r < m_list->GetItemCount(); ++r)
        if (BoxIdAt(r) == boxId)
            return r;
    return -1;
}

QMenu* CSmsBoxPage::BuildContextMenu()
{
    const bool selected = GetSelectedItem() >= 0;
    auto* menu = new QMenu(this);
    auto add = [&](const QString& text, int id, bool enabled) {
        listpage::AddCommand(menu, text, id, enabled, [this](int command) { OnCommand(command); });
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

void CSmsBoxPage::OnCommand(int id)
{
    if (id == m_ids.newList) {
        if (CFuncView* tree = Tree())
            tree->NewSmsList();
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

void CSmsBoxPage::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Insert:
        OnCommand(m_ids.newList);
        break;
    case Qt::Key_Space:
        OnCommand(m_ids.open);
        break;
    case Qt::Key_S:
        OnCommand(m_ids.resend);
        break;
    case Qt::Key_Delete:
        OnCommand(m_ids.remove);
        break;
    case Qt::Key_F:
        OnCommand(m_ids.find);
        break;
    case Qt::Key_R:
        OnCommand(m_ids.refresh);
        break;
    case Qt::Key_A:
        m_list->SelectAll();
        break;
    default:
        break;
    }
}

void CSmsBoxPage::DeleteSelected()
{
    const QList<int> rows = m_list->GetSelectedRows();
    if (rows.isEmpty())
        return;
    CAdoConnection* db = Database();
    if (!db)
        return;
    std::vector<int32_t> boxIds;
    for (int row : rows)
        boxIds.push_back(BoxIdAt(row));
    m_list->hide();
    for (size_t i = boxIds.size(); i-- > 0;) {
        const int32_t boxId = boxIds[i];
        if (boxId <= 0)
            continue;
        DLG_Send* list = SmsList();
        if (list && list->GetBoxId() == boxId) {
            if (!AskYesNo(this, QStringLiteral("要删除的列表正中编辑，是否确实删除？")))
                continue;
            if (!list->SaveBox(0) || !list->NewList())
                continue;
        }
        // The row goes only when the box and its recipients went. The send list's save may have
        // reloaded the page meanwhile: the row is found by its box.
        if (!sms::boxes::DeleteBox(*db, boxId))
            continue;
        int row = rows[qsizetype(i)];
        if (BoxIdAt(row) != boxId)
            row = RowOfBox(boxId);
        if (row >= 0)
            m_list->DeleteItem(row);
    }
    m_list->show();
}

void CSmsBoxPage::OnFind()
{
    DLG_Find_SmsBox dialog(this);
    dialog.EnableDateRange(SearchByDate() ? 1 : 0);
    if (dialog.DoModal() != 1)
        return;
    sms::boxes::BoxSearch search;
    search.useDates = SearchByDate();
    search.from = dialog.StartDate();
    search.to = dialog.EndDate();
    search.text = dialog.Text();
    m_search = search;
    LoadList();
    m_search.reset();
}

void CSmsBoxPage::OnExport()
{
    DLG_SmsList_Export dialog(this);
    dialog.SetSource(m_rsExport.get(), m_list, 0);
    dialog.DoModal();
}

void CSmsBoxPage::keyPressEvent(QKeyEvent* e)
{
    // OK and Cancel of a page do nothing.
    if (!listpage::SwallowDialogKey(e))
        CPage::keyPressEvent(e);
}

void CSmsBoxPage::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    m_list->setGeometry(rect());
}

// ---------------------------------------------------------------------------------------

CFSmsDF::CFSmsDF(QWidget* parent)
    : CSmsBoxPage(0, IDD, IDC_LIST, kColumns, {ID_NEW, ID_CONTINUE, ID_RESEND, ID_DELETE, ID_REFRESH, ID_FIND, ID_EXPORT},
                  parent)
{
    setObjectName(QStringLiteral("CFSmsDF"));
}

void CFSmsDF::OnContinueSend()
{
    const int row = GetSelectedItem();
    if (row < 0)
        return;
    if (!AskYesNo(this, QStringLiteral("你选择的是\"继续发送\"，本任务中所有未发的短信将被继续发送！\r\n是否继续？")))
        return;
    const int32_t boxId = BoxIdAt(row);
    if (boxId > 0)
        if (CFuncView* tree = Tree())
            tree->OpenSmsBox(boxId);
}

void CFSmsDF::OnResend()
{
    const int row = GetSelectedItem();
    if (row < 0)
        return;
    if (!AskYesNo(this, QStringLiteral("你选择的是\"重新发送\"，本任务中所有短信将会被再次重新发送！\r\n是否继续？")))
        return;
    const int32_t boxId = BoxIdAt(row);
    if (boxId > 0)
        if (CFuncView* tree = Tree())
            tree->ResendSmsBox(boxId);
}

CFSmsYF::CFSmsYF(QWidget* parent)
    : CSmsBoxPage(1, IDD, IDC_LIST, kColumns, {ID_NEW, ID_VIEW, ID_RESEND, ID_DELETE, ID_REFRESH, ID_FIND, ID_EXPORT},
                  parent)
{
    setObjectName(QStringLiteral("CFSmsYF"));
    SetTodayOnly(true);
}

void CFSmsYF::OnViewBox()
{
    const int32_t boxId = BoxIdAt(GetSelectedItem());
    if (boxId > 0)
        if (CFuncView* tree = Tree())
            tree->OpenSmsBox(boxId);
}

void CFSmsYF::OnResend()
{
    const int32_t boxId = BoxIdAt(GetSelectedItem());
    if (boxId > 0)
        if (CFuncView* tree = Tree())
            tree->ResendSmsBox(boxId);
}

std::optional<QDate> CFSmsYF::Since() const
{
    if (!IsTodayOnly())
        return std::nullopt;
    return platform::Clock::Now().date();
}

// ---------------------------------------------------------------------------------------

namespace sms {

void RegisterBoxPages()
{
    CBaseView::RegisterPage(7, [](QWidget* parent) -> CPage* { return new CFSmsDF(parent); });
    CBaseView::RegisterPage(15, [](QWidget* parent) -> CPage* { return new CFSmsYF(parent); });
    CBaseView::RegisterPage(21, [](QWidget* parent) -> CPage* { return new CFSmsDS(parent); });
    CBaseView::RegisterPage(63, [](QWidget* parent) -> CPage* { return new CFSmsTask(parent); });
}

void InstallBoxCommands(CMainFrame* frame)
{
    frame->Services().viewSmsList = [frame](int page, bool run) {
        CBaseView* host = frame->GetBaseView();
        if (!host || (page != 7 && page != 8))
            return false;
        auto* boxes = dynamic_cast<CSmsBoxPage*>(host->Page(page));
        if (!boxes || boxes->GetSelectedItem() < 0)
            return false;
        if (run) {
            if (auto* unsent = dynamic_cast<CFSmsDF*>(boxes))
                unsent->OnContinueSend();
            else if (auto* sent = dynamic_cast<CFSmsYF*>(boxes))
                sent->OnViewBox();
        }
        return true;
    };
}

}  // namespace sms
