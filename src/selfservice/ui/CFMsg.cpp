/*
 * Lists the administrators' notices and opens one in a dialog. A request goes out on first
 * showing, on refresh or when another part of the program calls the requestNotices service; the
 * reply refills both m_notices and the list, selects a notice not yet opened and offers to show
 * it. Each row stores its index into m_notices, which is how viewing gets back from the selected
 * row to the record. The highest id opened is kept in the settings and decides what counts as new
 * in later replies.
 */
#include "selfservice/ui/CFMsg.h"

#include "foundation/ConnectionSettings.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/ListPageSupport.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "selfservice/ui/DLG_Msg_See.h"
#include "services/reminders/ui/ServiceListPage.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTableView>

void selfservice::RegisterNoticePage()
{
    CBaseView::RegisterPage(14, [](QWidget* parent) -> CPage* { return new CFMsg(parent); });
}

CFMsg::CFMsg(QWidget* parent) : CPage(parent)
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("CFMsg"));
    m_list = listpage::CreatePageList(this, IDC_LIST, kColumns);
    m_list->SetFullRowSelect(true);
    m_list->View()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->SetImageList({reminders::ListIcon(QColor(0x30, 0x70, 0xC0))});
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(ID_VIEW); });
    listpage::PopupMenuOnRightClick(m_list, this, [this] { return BuildContextMenu(); });
    if (g_pMainFrame) {
        // Both callbacks outlive this constructor, so they hold a QPointer and do nothing once the
        // page is gone.
        QPointer<CFMsg> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::Notices, [self](const dispatch::Reply& reply) {
            if (self)
                self->OnServerReply(reply.code, reply.body);
        });
        g_pMainFrame->Services().requestNotices = [self] {
            if (self)
                self->RequestNotices();
        };
    }
}

bool CFMsg::ShowPage(bool reload)
{
    show();
    // Until a reply has arrived every showing asks again; afterwards only a reload does.
    if (reload || !m_bReceived)
        RequestNotices();
    return true;
}

void CFMsg::RequestNotices()
{
    if (g_pMainFrame)
        g_pMainFrame->SendRequest(CMD_LIST_NOTICES,
                                  selfservice::MakeNoticesRequest(g_pMainFrame->m_nCorpID, g_pMainFrame->m_nUserID));
}

int CFMsg::OnServerReply(uint32_t code, QByteArrayView body)
{
    if (code != CMD_LIST_NOTICES)
        return 0;
    // Set even when the reply holds no notices, so an empty list is not requested again at the
    // next showing.
    m_bReceived = 1;
    // The list stays hidden while it is refilled, so the user does not see it change row by row.
    m_list->setVisible(false);
    m_list->DeleteAllItems();
    m_notices = selfservice::ReadNotices(body);
    const int ownUser = g_pMainFrame ? g_pMainFrame->m_nUserID : 0;
    const int lastOpened = g_pMainFrame ? g_pMainFrame->Settings().LastReadNotice : 0;
    const QDateTime now = platform::Clock::Now();
    const int count = int(m_notices.size());
    bool anyNew = false;
    for (int i = 0; i < count; ++i) {
        const _ANS_Msg_SeeData& n = m_notices[size_t(i)];
        // The first column counts down: three notices are numbered 3, 2, 1 from the top.
        m_list->InsertItem(i, QString::number(count - i), 0);
        // OnView looks the notice up by this stored index, so the index must match the vector
        // filled above.
        m_list->SetItemData(i, CReportCtrl::ItemValue(i));
        m_list->SetItemText(i, 1, selfservice::NoticeSenderText(n));
        m_list->SetItemText(i, 2, selfservice::NoticeDateText(n));
        m_list->SetItemText(i, 3, PRAVLEN_WIDE(n, _ANS_Msg_SeeData, Type));
        m_list->SetItemText(i, 4, PRAVLEN_WIDE(n, _ANS_Msg_SeeData, Text));
        if (selfservice::IsNewNotice(n, ownUser, lastOpened, now)) {
            anyNew = true;
            // Each new notice takes the selection from the one before, so after the loop the last
            // new one in list order is selected, and that is the one a "yes" below opens.
            m_list->UnselectAll();
            m_list->SelectItem(i);
        }
    }
    m_list->setVisible(true);
    // Asked once, after the loop, however many notices are new. By then the list is visible and
    // the selection that OnView depends on is final.
    if (anyNew
        && platform::Prompts::MessageBox(this, selfservice::kNewNoticeQuestion, QStringLiteral("提示"),
                                         platform::MB_YESNO | platform::MB_ICONQUESTION)
               == platform::IDYES)
        OnCommand(ID_VIEW);
    return 1;
}

void CFMsg::OnCommand(int id)
{
    switch (id) {
    case ID_VIEW:
        OnView();
        break;
    case ID_REFRESH:
        RequestNotices();
        break;
    default:
        break;
    }
}

void CFMsg::OnView()
{
    // The search starts before the first row; a negative result means nothing is selected.
    const int row = m_list->FindNextSelected(-1);
    if (row < 0)
        return;
    const auto index = size_t(m_list->GetItemData(row));
    // Guards the vector access against an index that does not belong to the current notices.
    if (index >= m_notices.size())
        return;
    const _ANS_Msg_SeeData notice = m_notices[index];
    // The mark only rises: opening notice 40 after notice 50 leaves it at 50. It is saved before
    // the dialog opens, so the notice already counts as opened while it is being read.
    if (g_pMainFrame && notice.ID > g_pMainFrame->Settings().LastReadNotice) {
        g_pMainFrame->Settings().LastReadNotice = notice.ID;
        g_pMainFrame->SaveSettings();
    }
    DLG_Msg_See dialog(this);
    dialog.m_strSender = m_list->GetItemText(row, 1);
    dialog.m_strTime = m_list->GetItemText(row, 2);
    dialog.m_strType = m_list->GetItemText(row, 3);
    // The text comes from the record, while the sender, date and type are taken from the row as
    // displayed.
    dialog.m_strText = PRAVLEN_WIDE(notice, _ANS_Msg_SeeData, Text);
    dialog.DoModal();
}

QMenu* CFMsg::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    const auto run = [this](int id) { OnCommand(id); };
    // Viewing needs a selected row, so the entry is enabled only when there is one; the menu is
    // rebuilt at each right click to keep this current.
    listpage::AddCommand(menu, QStringLiteral(" 查 看 "), ID_VIEW, m_list->GetSelectedCount() > 0, run);
    listpage::AddCommand(menu, QStringLiteral(" 刷 新 "), ID_REFRESH, true, run);
    return menu;
}

void CFMsg::resizeEvent(QResizeEvent* event)
{
    CPage::resizeEvent(event);
    // The list is the page's only content and covers it entirely.
    m_list->setGeometry(rect());
}

void CFMsg::keyPressEvent(QKeyEvent* event)
{
    if (!listpage::SwallowDialogKey(event))
        CPage::keyPressEvent(event);
}
