/*
 * Shows the log as a three-column list that fills the page. The constructor registers a reply
 * handler with the main frame's router, LoadPage sends the request, and the handler passes the
 * reply on to OnServerReply, which rebuilds the list from the body. Without a main frame nothing
 * is registered or sent.
 */
#include "services/small/ui/CFCJLog.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/RecordBytes.h"
#include "services/reminders/QueryRecords.h"
#include "services/reminders/ui/ServiceListPage.h"
#include "services/small/LotteryLog.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"

#include <QPointer>

CFCJLog::CFCJLog(QWidget* parent) : CPage(parent)
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("CFCJLog"));
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->SetGridLines(true);
    m_list->SetFullRowSelect(true);
    m_list->SetImageList({reminders::ListIcon(QColor(0xD0, 0x60, 0x30))});
    m_list->SetColumns(QStringLiteral("序号,50;  时 间,150;          信 息,450;"));
    if (g_pMainFrame) {
        // The handler is handed to the router and may be called after the page is gone; the
        // guarded pointer then reads null and the reply is dropped.
        QPointer<CFCJLog> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::ReminderLog, [self](const dispatch::Reply& reply) {
            if (self)
                self->OnServerReply(reply.code, reply.body);
        });
    }
}

void CFCJLog::LoadPage()
{
    if (g_pMainFrame)
        g_pMainFrame->SendRequest(CMD_LIST_REMINDER_LOG,
                                  reminders::MakeListRequest(g_pMainFrame->m_nCorpID, g_pMainFrame->m_nUserID));
}

int CFCJLog::OnServerReply(uint32_t code, QByteArrayView body)
{
    if (code != CMD_LIST_REMINDER_LOG)
        return 0;
    const std::vector<small::CJLogEntry> entries = small::ReadLotteryLog(body);
    const int count = int(entries.size());
    // The list is hidden while its rows are replaced, so the steps in between are not shown.
    m_list->setVisible(false);
    m_list->DeleteAllItems();
    for (int i = 0; i < count; ++i) {
        const small::CJLogEntry& e = entries[size_t(i)];
        // The entries keep the body's order while the numbers count down: three entries read 3, 2,
        // 1.
        m_list->InsertItem(i, QString::number(count - i), 0);
        m_list->SetItemData(i, CReportCtrl::ItemValue(quint32(e.ID)));
        m_list->SetItemText(i, 1, small::LogTimeText(e.Time));
        m_list->SetItemText(i, 2, PRAVLEN_WIDE(e, small::CJLogEntry, Text));
    }
    m_list->setVisible(true);
    return 1;
}

void CFCJLog::resizeEvent(QResizeEvent* event)
{
    CPage::resizeEvent(event);
    m_list->setGeometry(rect());
}
