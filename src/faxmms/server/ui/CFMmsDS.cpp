/*
 * Shows the scheduled MMS kept on the server and deletes them there; the scheduled-fax page beside
 * it never asks the server for anything. RequestList empties the list, sends the request and
 * blocks in the wait dialog, while the router hands each packet to OnServerReply, which appends
 * its rows and moves the progress. m_waiting decides whether list packets are taken, and
 * m_gotReply whether a plain showing needs a new request.
 */
#include "faxmms/server/ui/CFMmsDS.h"

#include "faxmms/server/ServerMms.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"
#include "sms/boxes/ScheduledSms.h"

#include <QPointer>

using namespace faxmms::server;

// ---- Scheduled MMS

CFMmsDS::CFMmsDS(QWidget* parent) : CScheduledPage(IDC_LIST, kColumns, true, parent)
{
    setObjectName(QStringLiteral("CFMmsDS"));
    m_wait = new DLG_GetUser(this);
    if (g_pMainFrame) {
        // The callback may outlive the page; the QPointer turns null when the page is deleted, so
        // a late reply is dropped.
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
    // Packets append to the list, so the rows of the earlier listing must go before the first one
    // arrives.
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
    // A delete reply sets this too, as does a list packet that cannot be read; from then on
    // ShowPage(false) sends no request.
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
        // Numbering runs on across packets: with 20 rows present, the next entry goes to row 20
        // and shows 21.
        const int row = m_list->GetItemCount();
        const QString number = QString::number(row + 1);
        const QString who = ScheduledMmsRecipient(e);
        const QString submitted = sms::boxes::FormatRawTime(PRAVLEN_SYSTEMTIME(e, ScheduledMmsEntry, SubmitTime));
        const QString scheduled = sms::boxes::FormatRawTime(PRAVLEN_SYSTEMTIME(e, ScheduledMmsEntry, SendTime));
        const QString title = PRAVLEN_WIDE(e, ScheduledMmsEntry, Title);
        m_list->InsertItemEx(row, number, {who, submitted, scheduled, title});
        m_list->SetItemImage(row, 0);
        // The cast to unsigned keeps a negative ID from being sign-extended in a wider item value:
        // -1 is passed as 4294967295.
        m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(e.ID)));
    }
    m_wait->SetProgress(reply->total, reply->done);
}

void CFMmsDS::OnDeleteReply(QByteArrayView body)
{
    RemoveRows(ReadScheduledMmsDeleteReply(body));
}

void CFMmsDS::OnView()
{
    ViewSelected(1);
}

void CFMmsDS::OnDelete()
{
    if (!AskDelete())
        return;
    // Read after the question, so the request names what is selected once the user has answered.
    // No row is removed here; that waits for the reply.
    const std::vector<ScheduledMmsRef> refs = SelectedRefs();
    if (refs.empty())
        return;
    const int32_t corp = g_pMainFrame ? g_pMainFrame->m_nCorpID : 0;
    const int32_t user = g_pMainFrame ? g_pMainFrame->m_nUserID : 0;
    Send(CMD_DELETE_SCHEDULED_MMS, MakeScheduledMmsDeleteRequest(corp, user, refs));
}

// ---- Scheduled fax

CFFaxDS::CFFaxDS(QWidget* parent) : CScheduledPage(IDC_LIST, kColumns, true, parent)
{
    setObjectName(QStringLiteral("CFFaxDS"));
}

bool CFFaxDS::ShowPage(bool)
{
    show();
    EmptyList();
    return true;
}
