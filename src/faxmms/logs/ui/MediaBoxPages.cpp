#include "faxmms/logs/ui/MediaBoxPages.h"

#include "faxmms/mms/ui/DLG_SendMms.h"
#include "faxmms/ui/DLG_SendFax.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/boxes/ui/DLG_Find_SmsBox.h"
#include "sms/sendlog/ui/SendLogArt.h"
#include "transfer/export/ui/ListExportDialogs.h"

#include <QKeyEvent>
#include <QMenu>

using faxmms::logs::LogKind;
using platform::Prompts;

namespace {

int YesNo(QWidget* parent, const QString& text, unsigned defaultButton)
{
    return Prompts::MessageBox(parent, text, QStringLiteral("提问"),
                               platform::MB_YESNO | platform::MB_ICONQUESTION | defaultButton);
}

}  // namespace

CMediaBoxPage::CMediaBoxPage(LogKind kind, int boxType, int listId, const QString& columns, const Commands& ids,
                             QWidget* parent)
    : CPage(parent), m_kind(kind), m_boxType(boxType), m_ids(ids)
{
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, listId);
    m_list->SubclassHeader();
    m_list->SetColumns(columns);
    m_list->SetGridLines(true);
    // Every row shows the page's picture: the waiting letter on the pending pages, the sent one
    // on the sent pages.
    m_list->SetImageList(sendlog::StateImages());
    m_list->setGeometry(rect());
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

CMediaBoxPage::~CMediaBoxPage() = default;

CAdoConnection* CMediaBoxPage::Database() const
{
    if (m_db)
        return m_db;
    return g_pMainFrame ? g_pMainFrame->GetDatabase() : nullptr;
}

CFuncView* CMediaBoxPage::Tree() const
{
    if (m_tree)
        return m_tree;
    return g_pMainFrame ? g_pMainFrame->GetFuncView() : nullptr;
}

void CMediaBoxPage::LoadList()
{
    m_list->hide();
    m_list->DeleteAllItems();
    if (CAdoConnection* db = Database()) {
        m_rsExport->SetAdoConnection(db);
        sms::boxes::BoxQuery query;
        query.boxType = m_boxType;
        query.since = Since();
        query.search = m_search;
        std::vector<faxmms::logs::MediaBoxRow> rows;
        faxmms::logs::ReadMediaBoxes(*db, m_kind, query,
                                     [&rows](const faxmms::logs::MediaBoxRow& r) { rows.push_back(r); });
        // Each list goes on top of those read before it: the newest stands first with the
        // highest number.
        const bool fax = m_kind == LogKind::Fax;
        for (size_t i = rows.size(); i-- > 0;) {
            const faxmms::logs::MediaBoxRow& r = rows[i];
            const QString number = QString::number(i + 1);
            const QString created = sms::boxes::FormatBoxTime(r.created);
            const QString count = QString::number(r.recipients);
            int row = 0;
            if (fax) {
                row = m_list->InsertItemEx(m_list->GetItemCount(), number,
                                           {QStringView(created), QStringView(count), QStringView(r.title),
                                            QStringView(r.files[0]), QStringView(r.files[1]), QStringView(r.files[2]),
                                            QStringView(r.files[3]), QStringView(r.files[4])});
            } else {
                const QString size = faxmms::logs::SizeText(r.size);
                const QString timer = sms::boxes::FormatBoxTime(r.timer);
                row = m_list->InsertItemEx(m_list->GetItemCount(), number,
                                           {QStringView(created), QStringView(count), QStringView(size),
                                            QStringView(timer), QStringView(r.title)});
            }
            m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(r.boxId)));
            m_list->SetItemImage(row, m_boxType);
        }
    }
    m_list->show();
}

int CMediaBoxPage::GetSelectedItem() const
{
    return m_list->FindNextSelected(-1);
}

int32_t CMediaBoxPage::BoxIdAt(int row) const
{
    return row < 0 ? 0 : int32_t(uint32_t(m_list->GetItemData(row)));
}

int CMediaBoxPage::RowOfBox(int32_t boxId) const
{
    for (int r = 0; r < m_list->GetItemCount(); ++r)
        if (BoxIdAt(r) == boxId)
            return r;
    return -1;
}

QMenu* CMediaBoxPage::BuildContextMenu()
{
    const bool selected = GetSelectedItem() >= 0;
    auto* menu = new QMenu(this);
    auto add = [&](const QString& text, int id, bool enabled) {
        QAction* a = menu->addAction(text);
        platform::SetControlId(a, id);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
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

void CMediaBoxPage::OnCommand(int id)
{
    if (id == m_ids.newList) {
        if (CFuncView* tree = Tree())
            m_kind == LogKind::Fax ? tree->NewFaxList() : tree->NewMmsList();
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

void CMediaBoxPage::OnListKey(int key)
{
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

void CMediaBoxPage::OpenBox(bool resend)
{
    const int32_t boxId = BoxIdAt(GetSelectedItem());
    CFuncView* tree = Tree();
    if (boxId <= 0 || !tree)
        return;
    if (m_kind == LogKind::Fax)
        resend ? tree->ResendFaxBox(boxId) : tree->OpenFaxBox(boxId);
    else
        resend ? tree->ResendMmsBox(boxId) : tree->OpenMmsBox(boxId);
}

int32_t CMediaBoxPage::HeldBoxId() const
{
    CFuncView* tree = Tree();
    if (!tree)
        return 0;
    if (m_kind == LogKind::Fax) {
        auto* list = dynamic_cast<DLG_SendFax*>(tree->SendList(ISendList::FAX));
        return list ? list->GetLoadedBoxId() : 0;
    }
    auto* list = dynamic_cast<DLG_SendMms*>(tree->SendList(ISendList::MMS));
    return list ? list->GetLoadedBoxId() : 0;
}

bool CMediaBoxPage::SaveAndStartNewList()
{
    CFuncView* tree = Tree();
    if (!tree)
        return false;
    if (m_kind == LogKind::Fax) {
        auto* list = dynamic_cast<DLG_SendFax*>(tree->SendList(ISendList::FAX));
        return list && list->SaveList(0) && list->NewList();
    }
    auto* list = dynamic_cast<DLG_SendMms*>(tree->SendList(ISendList::MMS));
    return list && list->SaveList(0) && list->NewList();
}

void CMediaBoxPage::DeleteSelected()
{
    const QList<int> rows = m_list->GetSelectedRows();
    CAdoConnection* db = Database();
    if (rows.isEmpty() || !db)
        return;
    std::vector<int32_t> boxIds;
    for (int row : rows)
        boxIds.push_back(BoxIdAt(row));
    m_list->hide();
    for (size_t i = boxIds.size(); i-- > 0;) {
        const int32_t boxId = boxIds[i];
        if (boxId <= 0)
            continue;
        if (HeldBoxId() == boxId) {
            if (YesNo(this, QStringLiteral("要删除的列表正中编辑，是否确实删除？"), platform::MB_DEFBUTTON2)
                != platform::IDYES)
                continue;
            if (!SaveAndStartNewList())
                continue;
        }
        // The row goes only when the list and its recipients went. The send list's save may
        // have reloaded the page meanwhile: the row is found by its list.
        if (!faxmms::logs::DeleteMediaBox(*db, m_kind, boxId))
            continue;
        int row = rows[qsizetype(i)];
        if (BoxIdAt(row) != boxId)
            row = RowOfBox(boxId);
        if (row >= 0)
            m_list->DeleteItem(row);
    }
    m_list->show();
}

void CMediaBoxPage::OnFind()
{
    DLG_Find_SmsBox dialog(this);
    if (m_kind == LogKind::Fax)
        dialog.SetListKind(2);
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

void CMediaBoxPage::OnExport()
{
    DLG_SmsList_Export dialog(this);
    // The third field is the list's title: the fax lists' "传真标题", the MMS lists' title.
    dialog.SetSource(m_rsExport.get(), m_list, m_kind == LogKind::Fax ? 2 : 1);
    dialog.DoModal();
}

void CMediaBoxPage::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        e->accept();
        return;
    default:
        CPage::keyPressEvent(e);
    }
}

void CMediaBoxPage::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    m_list->setGeometry(rect());
}

// ---------------------------------------------------------------------------------------

CMediaPendingPage::CMediaPendingPage(LogKind kind, int listId, const QString& columns, QWidget* parent)
    : CMediaBoxPage(kind, 0, listId, columns,
                    {ID_NEW, ID_CONTINUE, ID_RESEND, ID_DELETE, ID_REFRESH, ID_FIND, ID_EXPORT}, parent)
{
}

void CMediaPendingPage::OnOpen()
{
    if (GetSelectedItem() < 0)
        return;
    const QString what = Kind() == LogKind::Fax ? QStringLiteral("传真") : QStringLiteral("短信");
    if (YesNo(this, QStringLiteral("你选择的是\"继续发送\"，本任务中所有未发的%1将被继续发送！\r\n是否继续？").arg(what), 0)
        != platform::IDYES)
        return;
    OpenBox(false);
}

void CMediaPendingPage::OnResend()
{
    if (GetSelectedItem() < 0)
        return;
    const QString what = Kind() == LogKind::Fax ? QStringLiteral("传真") : QStringLiteral("短信");
    if (YesNo(this, QStringLiteral("你选择的是\"重新发送\"，本任务中所有%1将会被再次重新发送！\r\n是否继续？").arg(what), 0)
        != platform::IDYES)
        return;
    OpenBox(true);
}

CMediaSentPage::CMediaSentPage(LogKind kind, int listId, const QString& columns, QWidget* parent)
    : CMediaBoxPage(kind, 1, listId, columns,
                    {ID_NEW, ID_VIEW, ID_RESEND, ID_DELETE, ID_REFRESH, ID_FIND, ID_EXPORT}, parent)
{
    SetTodayOnly(true);
}

std::optional<QDate> CMediaSentPage::Since() const
{
    if (!IsTodayOnly())
        return std::nullopt;
    return platform::Clock::Now().date();
}

CFFaxDF::CFFaxDF(QWidget* parent) : CMediaPendingPage(LogKind::Fax, IDC_LIST, kColumns, parent)
{
    setObjectName(QStringLiteral("CFFaxDF"));
}

CFFaxYF::CFFaxYF(QWidget* parent) : CMediaSentPage(LogKind::Fax, IDC_LIST, CFFaxDF::kColumns, parent)
{
    setObjectName(QStringLiteral("CFFaxYF"));
}

CFMmsDF::CFMmsDF(QWidget* parent) : CMediaPendingPage(LogKind::Mms, IDC_LIST, kColumns, parent)
{
    setObjectName(QStringLiteral("CFMmsDF"));
}

CFMmsYF::CFMmsYF(QWidget* parent) : CMediaSentPage(LogKind::Mms, IDC_LIST, kColumns, parent)
{
    setObjectName(QStringLiteral("CFMmsYF"));
}
