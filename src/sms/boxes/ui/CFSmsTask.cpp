/*
 * Lists the server's SMS tasks and sends the commands that change a task's state. A list reply
 * goes through FillList, which keeps the records in m_tasks and stores each record's index in its
 * row; TaskAt turns a row back into its record for the command and reply code. OnCommand checks a
 * command against the listed state, asks the user, finds the task again and sends the request, and
 * OnStateReply later updates the row. Replies can arrive while a question is open, so rows and
 * record pointers must not be carried across it.
 */
#include "sms/boxes/ui/CFSmsTask.h"

#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/ListPageSupport.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"
#include "sms/boxes/ScheduledSms.h"

#include <QPointer>

#include <algorithm>

using namespace sms::boxes;

CFSmsTask::CFSmsTask(QWidget* parent) : CServerTaskPage(IDC_LIST, kColumns, parent)
{
    setObjectName(QStringLiteral("CFSmsTask"));
    if (g_pMainFrame) {
        // The QPointer becomes null with the page, so a reply routed after its destruction is
        // ignored.
        QPointer<CFSmsTask> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::SmsTasks,
                                        [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                            if (self)
                                                self->OnServerReply(block, body);
                                        });
    }
}

CFSmsTask::~CFSmsTask() = default;

void CFSmsTask::SetAccount(int32_t corpId, bool mayApprove)
{
    m_ownAccount = true;
    m_corpId = corpId;
    m_mayApprove = mayApprove;
}

// Decides whether TaskCommands is told that the account may approve. The stored value wins after
// SetAccount or without a main frame; otherwise the right is checked at each call, and any nonzero
// answer counts as yes.
bool CFSmsTask::MayApprove() const
{
    if (m_ownAccount || !g_pMainFrame)
        return m_mayApprove;
    return g_pMainFrame->CheckRight(UserRights::RIGHT_APPROVE_TASKS, false) != 0;
}

void CFSmsTask::Send(uint32_t code, QByteArray body)
{
    sms::SendPageRequest(m_send, code, std::move(body));
}

bool CFSmsTask::ShowPage(bool reload)
{
    show();
    if (reload || !m_gotReply)
        RequestList();
    return true;
}

void CFSmsTask::RequestList()
{
    listpage::EmptyList(m_list);
    const int32_t corp = m_ownAccount || !g_pMainFrame ? m_corpId : g_pMainFrame->m_nCorpID;
    Send(CMD_LIST_SMS_TASKS, MakeListSmsTasksRequest(corp));
}

// Returns null for a row outside the list, including the -1 of a failed search, so callers can
// pass search results straight in. The pointer leads into m_tasks and is valid only until FillList
// replaces that vector.
const _ANS_PLTaskSms_SeeData* CFSmsTask::TaskAt(int row) const
{
    if (row < 0 || row >= m_list->GetItemCount())
        return nullptr;
    const size_t index = size_t(m_list->GetItemData(row));
    return index < m_tasks.size() ? &m_tasks[index] : nullptr;
}

void CFSmsTask::OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body)
{
    m_gotReply = true;
    if (block.Code == int32_t(CMD_LIST_SMS_TASKS)) {
        // A body that cannot be read as a task list leaves the current rows and records as they
        // are.
        if (auto tasks = ReadSmsTaskList(body))
            FillList(std::move(*tasks));
    } else if (block.Code == int32_t(CMD_SET_SMS_TASK_STATE)) {
        OnStateReply(body);
    }
}

void CFSmsTask::FillList(std::vector<_ANS_PLTaskSms_SeeData> tasks)
{
    // Hidden while it is refilled, so the rows are not painted one by one.
    m_list->hide();
    m_list->DeleteAllItems();
    // The rows of the earlier listing are gone, and with them every use of its copies.
    m_tasks = std::move(tasks);
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        const _ANS_PLTaskSms_SeeData& t = m_tasks[i];
        const int row = m_list->GetItemCount();
        const SYSTEMTIME send = PRAVLEN_SYSTEMTIME(t, _ANS_PLTaskSms_SeeData, SendTime);
        // A send time that does not convert to a valid date is shown as a single space.
        const QString sendText = platform::FromSystemTime(send).isValid() ? FormatRawTime(send) : QStringLiteral(" ");
        m_list->InsertItemEx(row, QString::number(row + 1),
                             {TaskStateText(t.State), PRAVLEN_WIDE(t, _ANS_PLTaskSms_SeeData, User),
                              QString::number(t.Numbers), QString::number(t.Sent),
                              FormatRawTime(PRAVLEN_SYSTEMTIME(t, _ANS_PLTaskSms_SeeData, SubmitTime)), sendText,
                              PRAVLEN_WIDE(t, _ANS_PLTaskSms_SeeData, Msg)});
        m_list->SetItemImage(row, TaskStateIcon(t.State));
        // The index, not the row number, is what TaskAt follows, so a row still finds its record
        // if its position in the list changes.
        m_list->SetItemData(row, CReportCtrl::ItemValue(i));
    }
    m_list->show();
}

void CFSmsTask::OnStateReply(QByteArrayView body)
{
    const auto reply = SucceededStateReply(body);
    if (!reply)
        return;
    // The row may have been refilled meanwhile: only the task it was sent for changes.
    const int row = m_list->FindRowKey(CReportCtrl::RowKey(reply->row));
    // A key that is no longer listed gives no valid row, TaskAt then returns null and the reply
    // changes nothing.
    const _ANS_PLTaskSms_SeeData* task = TaskAt(row);
    if (task && task->TaskID == reply->taskId)
        m_list->SetItemText(row, 1, TaskStateText(reply->newState));
}

std::optional<std::vector<int>> CFSmsTask::SelectedTaskCommands() const
{
    const _ANS_PLTaskSms_SeeData* task = TaskAt(m_list->FindNextSelected(-1));
    if (!task)
        return std::nullopt;
    return TaskCommands(*task, MayApprove());
}

void CFSmsTask::OnCommand(int id)
{
    if (id == ID_REFRESH) {
        RequestList();
        return;
    }
    const QString question = CommandQuestion(id);
    if (question.isEmpty())
        return;
    const int row = m_list->FindNextSelected(-1);
    const _ANS_PLTaskSms_SeeData* task = TaskAt(row);
    if (!task)
        return;
    // A command the listed state does not offer (a key or a stale menu) does nothing.
    const std::vector<int> offered = TaskCommands(*task, MayApprove());
    if (std::find(offered.begin(), offered.end(), id) == offered.end())
        return;
    // The task asked about, by its TaskID: a reply refilling the list while the question is
    // open leaves another task at this row.
    const int32_t taskId = task->TaskID;
    if (!Confirm(question))
        return;
    // Searches the present list for the task: if it was at row 2 and a new listing puts it at row
    // 5, now becomes 5; if it is not listed, now stays -1 and TaskAt(-1) gives null.
    int now = -1;
    for (int r = 0; r < m_list->GetItemCount() && now < 0; ++r) {
        if (const _ANS_PLTaskSms_SeeData* t = TaskAt(r); t && t->TaskID == taskId)
            now = r;
    }
    // The pointer must be fetched again, because the earlier one may lead into records that
    // FillList has since replaced.
    task = TaskAt(now);
    if (!task) {
        platform::Prompts::MessageBox(this, kTaskGoneText, QStringLiteral("错误"), platform::MB_ICONWARNING);
        return;
    }
    // The row field carries the row's key, which the reply brings back.
    Send(CMD_SET_SMS_TASK_STATE,
         MakeSetSmsTaskStateRequest(*task, TaskCommandState(id, *task), int32_t(m_list->GetRowKey(now))));
}
