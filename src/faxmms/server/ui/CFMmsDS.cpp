#include "faxmms/server/ui/CFMmsDS.h"

#include "faxmms/server/ServerMms.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"
#include "sms/boxes/ScheduledSms.h"
#include "sms/boxes/ui/CFSmsTask.h"
#include "sms/boxes/ui/DLG_SmsDSSee.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

using namespace faxmms::server;

// ---- The shared list

CScheduledPage::CScheduledPage(int listId, const QString& columns, QWidget* parent) : CPage(parent)
{
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, listId);
    m_list->SubclassHeader();
    m_list->SetColumns(columns);
    m_list->SetGridLines(true);
    // The row picture: the clock of a waiting item.
    m_list->SetImageList({CFSmsTask::StateIcons().value(0)});
    m_list->setGeometry(rect());
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int row, int) {
        if (row >= 0)
            OnView();
    });
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        QMenu* menu = BuildContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
}

QMenu* CScheduledPage::BuildContextMenu()
{
    const bool selected = m_list->FindNextSelected(-1) >= 0;
    auto* menu = new QMenu(this);
    auto add = [&](const QString& text, int id, bool enabled) {
        QAction* a = menu->addAction(text);
        a->setData(id);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    add(QStringLiteral(" 查 看 "), ID_VIEW, selected);
    add(QStringLiteral(" 删 除 "), ID_DELETE, selected);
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
    return platform::Prompts::MessageBox(this, QStringLiteral("确实要删除选中的记录吗？"), QStringLiteral("提问"),
                                         platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        == platform::IDYES;
}

void CScheduledPage::EmptyList()
{
    m_list->hide();
    m_list->DeleteAllItems();
    m_list->show();
}

void CScheduledPage::keyPressEvent(QKeyEvent* e)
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

void CScheduledPage::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    m_list->setGeometry(rect());
}

// ---- Scheduled MMS

CFMmsDS::CFMmsDS(QWidget* parent) : CScheduledPage(IDC_LIST, kColumns, parent)
{
    setObjectName(QStringLiteral("CFMmsDS"));
    m_wait = new DLG_GetUser(this);
    if (g_pMainFrame) {
        QPointer<CFMmsDS> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::ScheduledMms,
                                        [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                            if (self)
                                                self->OnServerReply(block, body);
                                        });
    }
}

CFMmsDS::~CFMmsDS() = default;

void CFMmsDS::Send(uint32_t code, QByteArray body)
{
    sms::SendPageRequest(m_send, code, std::move(body));
}

bool CFMmsDS::ShowPage(bool reload)
{
    show();
    if (reload || !m_gotReply)
        RequestList();
    return true;
}

bool CFMmsDS::RequestList()
{
    EmptyList();
    const int32_t corp = g_pMainFrame ? g_pMainFrame->m_nCorpID : 0;
    const int32_t user = g_pMainFrame ? g_pMainFrame->m_nUserID : 0;
    Send(CMD_LIST_SCHEDULED_MMS, MakeScheduledMmsListRequest(corp, user));
    m_waiting = true;
    // After a cancel the flag stays set: a late packet still fills the list.
    if (m_wait->DoModal() != platform::IDOK)
        return false;
    m_waiting = false;
    return true;
}

int CFMmsDS::OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body)
{
    if (block.Code != int32_t(CMD_LIST_SCHEDULED_MMS) && block.Code != int32_t(CMD_DELETE_SCHEDULED_MMS))
        return 0;
    m_gotReply = true;
    if (block.Code == int32_t(CMD_LIST_SCHEDULED_MMS))
        AppendRows(body);
    else
        OnDeleteReply(body);
    return 1;
}

void CFMmsDS::AppendRows(QByteArrayView body)
{
    if (!m_waiting)
        return;
    const auto reply = ReadScheduledMmsList(body);
    if (!reply)
        return;
    for (const ScheduledMmsEntry& e : reply->entries) {
        const int row = m_list->GetItemCount();
        const QString number = QString::number(row + 1);
        const QString who = ScheduledMmsRecipient(e);
        const QString submitted = sms::boxes::FormatRawTime(PRAVLEN_SYSTEMTIME(e, ScheduledMmsEntry, SubmitTime));
        const QString scheduled = sms::boxes::FormatRawTime(PRAVLEN_SYSTEMTIME(e, ScheduledMmsEntry, SendTime));
        const QString title = PRAVLEN_WIDE(e, ScheduledMmsEntry, Title);
        m_list->InsertItemEx(row, number, {who, submitted, scheduled, title});
        m_list->SetItemImage(row, 0);
        m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(e.ID)));
    }
    m_wait->SetProgress(reply->total, reply->done);
}

void CFMmsDS::OnDeleteReply(QByteArrayView body)
{
    const std::vector<ScheduledMmsRef> refs = ReadScheduledMmsDeleteReply(body);
    m_list->hide();
    for (size_t i = refs.size(); i-- > 0;) {
        const ScheduledMmsRef& ref = refs[i];
        // The list may have been refreshed meanwhile: only a row still holding the id goes.
        if (ref.row >= 0 && ref.id != 0 && ref.row < m_list->GetItemCount()
            && int32_t(uint32_t(m_list->GetItemData(ref.row))) == ref.id)
            m_list->DeleteItem(ref.row);
    }
    m_list->show();
}

void CFMmsDS::OnView()
{
    const int row = m_list->FindNextSelected(-1);
    if (row < 0)
        return;
    DLG_SmsDSSee viewer(this, 1);
    viewer.SetTexts(m_list->GetItemText(row, 1), m_list->GetItemText(row, 2), m_list->GetItemText(row, 3),
                    m_list->GetItemText(row, 4));
    viewer.DoModal();
}

void CFMmsDS::OnDelete()
{
    if (!AskDelete())
        return;
    const QList<int> rows = m_list->GetSelectedRows();
    if (rows.isEmpty())
        return;
    std::vector<ScheduledMmsRef> refs;
    refs.reserve(size_t(rows.size()));
    for (int row : rows)
        refs.push_back({int32_t(uint32_t(m_list->GetItemData(row))), row});
    const int32_t corp = g_pMainFrame ? g_pMainFrame->m_nCorpID : 0;
    const int32_t user = g_pMainFrame ? g_pMainFrame->m_nUserID : 0;
    Send(CMD_DELETE_SCHEDULED_MMS, MakeScheduledMmsDeleteRequest(corp, user, refs));
}

// ---- Scheduled fax

CFFaxDS::CFFaxDS(QWidget* parent) : CScheduledPage(IDC_LIST, kColumns, parent)
{
    setObjectName(QStringLiteral("CFFaxDS"));
}

bool CFFaxDS::ShowPage(bool)
{
    show();
    EmptyList();
    return true;
}
