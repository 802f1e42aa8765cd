/*
 * Requests the scheduled messages held on the server and shows them as list rows. The constructor
 * registers two router callbacks: list and delete replies reach OnServerReply, search replies
 * reach OnFindReply, and both listing paths end in AppendRows. A listing keeps a fixed order:
 * empty the list, send the request, then block in Wait while the reply packets add rows. The
 * m_waiting flag ties these steps together, since AppendRows adds rows only while it is set.
 */
#include "sms/boxes/ui/CFSmsDS.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"
#include "sms/boxes/ScheduledSms.h"
#include "sms/boxes/ui/DLG_Find_DSSms.h"

#include <QPointer>

#include <cstring>

using namespace sms::boxes;

CFSmsDS::CFSmsDS(QWidget* parent) : CScheduledPage(IDC_LIST, kColumns, false, parent)
{
    setObjectName(QStringLiteral("CFSmsDS"));
    m_wait = new DLG_GetUser(this);
    if (g_pMainFrame) {
        // The callbacks stay with the router, so they hold a QPointer: it turns null when the page
        // is destroyed, and a later reply is then dropped instead of reaching a dead object.
        QPointer<CFSmsDS> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::ScheduledSms, [self](const dispatch::Reply& reply) {
            if (self)
                self->OnServerReply(reply);
        });
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::ScheduledSmsFind,
                                        [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                            if (self)
                                                self->OnFindReply(block, body);
                                        });
    }
}

CFSmsDS::~CFSmsDS() = default;

void CFSmsDS::SetAccount(int32_t corpId, int32_t userId, bool hideNumbers)
{
    m_ownAccount = true;
    m_corpId = corpId;
    m_userId = userId;
    m_hideNumbers = hideNumbers;
}

// The || binds tighter than the ?:, so the stored id is used after SetAccount or without a main
// frame. Otherwise the main frame is read at each call and nothing is cached here. UserId and
// HideNumbers choose in the same way.
int32_t CFSmsDS::CorpId() const
{
    return m_ownAccount || !g_pMainFrame ? m_corpId : g_pMainFrame->m_nCorpID;
}

int32_t CFSmsDS::UserId() const
{
    return m_ownAccount || !g_pMainFrame ? m_userId : g_pMainFrame->m_nUserID;
}

bool CFSmsDS::HideNumbers() const
{
    return m_ownAccount || !g_pMainFrame ? m_hideNumbers : g_pMainFrame->IsNumberHidden();
}

void CFSmsDS::Send(uint32_t code, QByteArray body)
{
    sms::SendPageRequest(m_send, code, std::move(body));
}

bool CFSmsDS::ShowPage(bool reload)
{
    show();
    if (reload || !m_gotReply)
        RequestList();
    return true;
}

void CFSmsDS::Wait()
{
    // Set before DoModal, which returns only when the dialog ends: AppendRows would drop the rows
    // arriving meanwhile if the flag were still false.
    m_waiting = true;
    // After Esc the flag stays set: a late reply still fills the list.
    if (m_wait->DoModal() == platform::IDOK)
        m_waiting = false;
}

void CFSmsDS::RequestList()
{
    EmptyList();
    Send(CMD_LIST_SCHEDULED_SMS, MakeScheduledListRequest(CorpId(), UserId()));
    Wait();
}

void CFSmsDS::AppendRows(QByteArrayView body)
{
    const auto reply = ReadScheduledListReply(body);
    if (!reply)
        return;
    if (m_waiting) {
        const bool hide = HideNumbers();
        for (const ScheduledSmsRecord& r : reply->rows) {
            // Numbering starts from the current count, so a further packet continues the listing:
            // with 50 rows present, its first record goes to row 50 and shows 51.
            const int row = m_list->GetItemCount();
            const QString number = QString::number(row + 1);
            const QString who = ScheduledNumberText(PRAVLEN_WIDE(r, ScheduledSmsRecord, Mobile),
                                                    PRAVLEN_WIDE(r, ScheduledSmsRecord, Name), hide);
            const QString submitted = FormatRawTime(PRAVLEN_SYSTEMTIME(r, ScheduledSmsRecord, SubmitTime));
            const QString scheduled = FormatRawTime(PRAVLEN_SYSTEMTIME(r, ScheduledSmsRecord, SendTime));
            const QString text = PRAVLEN_WIDE(r, ScheduledSmsRecord, Msg);
            m_list->InsertItemEx(row, number, {who, submitted, scheduled, text});
            int32_t id = 0;
            // Copying the bytes reads the id without requiring the field to be aligned.
            std::memcpy(&id, reinterpret_cast<const char*>(&r) + offsetof(ScheduledSmsRecord, ID), 4);
            m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(id)));
        }
    }
    m_wait->SetProgress(reply->total, reply->done);
}

void CFSmsDS::OnServerReply(const dispatch::Reply& reply)
{
    m_gotReply = true;
    if (reply.code == CMD_LIST_SCHEDULED_SMS) {
        AppendRows(reply.body);
    } else if (reply.code == CMD_DELETE_SCHEDULED_SMS) {
        RemoveRows(ReadScheduledRefs(reply.body));
    }
}

void CFSmsDS::OnFindReply(const dispatch::ReplyBlock&, QByteArrayView body)
{
    m_gotReply = true;
    AppendRows(body);
}

void CFSmsDS::OnView()
{
    ViewSelected(0);
}

void CFSmsDS::OnDelete()
{
    if (!AskDelete())
        return;
    // Read after the question is answered, so the request names the rows selected at the moment of
    // sending.
    const std::vector<ScheduledRef> refs = SelectedRefs();
    if (refs.empty())
        return;
    Send(CMD_DELETE_SCHEDULED_SMS, MakeScheduledDeleteRequest(CorpId(), UserId(), refs));
}

void CFSmsDS::OnFind()
{
    DLG_Find_DSSms dialog(this);
    if (dialog.DoModal() != 1)
        return;
    EmptyList();
    Send(CMD_FIND_SCHEDULED_SMS, MakeFindScheduledRequest(CorpId(), UserId(), dialog.Search()));
    Wait();
}
