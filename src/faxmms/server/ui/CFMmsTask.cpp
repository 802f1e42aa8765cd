/*
 * Lists the server's MMS tasks and sends the commands that change their state. RequestList empties
 * the rows and returns at once; the reply comes through the router to OnServerReply, and FillList
 * builds the rows and the records behind them in m_tasks. Menu and commands find a row's record
 * through TaskAt, and a state request carries the row's key so that its reply can find the row
 * again.
 */
#include "faxmms/server/ui/CFMmsTask.h"

#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/ListPageSupport.h"
#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"
#include "sms/boxes/ScheduledSms.h"
#include "sms/boxes/SmsTasks.h"

#include <QPointer>

using namespace faxmms::server;
using sms::boxes::FormatRawTime;

CFMmsTask::CFMmsTask(QWidget* parent) : CServerTaskPage(IDC_LIST, kColumns, parent)
{
    setObjectName(QStringLiteral("CFMmsTask"));
    if (g_pMainFrame) {
        // The callback may outlive the page; the QPointer is null by then and the reply is
        // ignored.
        QPointer<CFMmsTask> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::MmsTasks,
                                        [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                            if (self)
                                                self->OnServerReply(block, body);
                                        });
    }
}

CFMmsTask::~CFMmsTask() = default;

// Without a main frame there are no rights to ask about, and the answer is no.
bool CFMmsTask::MayApprove() const
{
    return g_pMainFrame && g_pMainFrame->CheckRight(UserRights::RIGHT_APPROVE_TASKS, false) != 0;
}

void CFMmsTask::Send(uint32_t code, QByteArray body)
{
    sms::SendPageRequest(m_send, code, std::move(body));
}

bool CFMmsTask::ShowPage(bool reload)
{
    show();
    if (reload || !m_gotReply)
        RequestList();
    return true;
}

void CFMmsTask::RequestList()
{
    // Once the rows are gone TaskAt gives null for every row, although m_tasks keeps the old
    // records until FillList replaces them.
    listpage::EmptyList(m_list);
    Send(CMD_LIST_MMS_TASKS, MakeListMmsTasksRequest(g_pMainFrame ? g_pMainFrame->m_nCorpID : 0));
}

const _ANS_PLTaskMms_SeeData* CFMmsTask::TaskAt(int row) const
{
    if (row < 0 || row >= m_list->GetItemCount())
        return nullptr;
    // The item value is the record's position plus one: with three records, 3 gives m_tasks[2],
    // while 0 and 4 give null.
    const size_t index = size_t(m_list->GetItemData(row));
    return index >= 1 && index <= m_tasks.size() ? m_tasks[index - 1].get() : nullptr;
}

int CFMmsTask::OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body)
{
    // 2068 lies inside this range: it marks the page as answered but matches neither branch below
    // and ends at the final return 0.
    if (block.Code < int32_t(CMD_LIST_MMS_TASKS) || block.Code > int32_t(CMD_SET_MMS_TASK_STATE))
        return 0;
    m_gotReply = true;
    if (block.Code == int32_t(CMD_LIST_MMS_TASKS)) {
        // A body that cannot be read leaves rows and records as they are, yet the reply still
        // counts as handled.
        if (auto tasks = ReadMmsTaskList(body))
            FillList(std::move(*tasks));
        return 1;
    }
    if (block.Code == int32_t(CMD_SET_MMS_TASK_STATE)) {
        OnStateReply(body);
        return 1;
    }
    return 0;
}

void CFMmsTask::FillList(std::vector<_ANS_PLTaskMms_SeeData> tasks)
{
    m_list->hide();
    // The rows of the earlier listing go first, then the records they used.
    m_list->DeleteAllItems();
    m_tasks.clear();
    m_tasks.reserve(tasks.size());
    for (const _ANS_PLTaskMms_SeeData& t : tasks) {
        const int row = m_list->GetItemCount();
        const SYSTEMTIME send = PRAVLEN_SYSTEMTIME(t, _ANS_PLTaskMms_SeeData, SendTime);
        // A send time that is no valid date shows as a single blank.
        const QString sendText = platform::FromSystemTime(send).isValid() ? FormatRawTime(send) : QStringLiteral(" ");
        m_list->InsertItemEx(row, QString::number(row + 1),
                             {sms::boxes::TaskStateText(t.State), PRAVLEN_WIDE(t, _ANS_PLTaskMms_SeeData, User),
                              QString::number(t.Numbers), QString::number(t.Sent),
                              FormatRawTime(PRAVLEN_SYSTEMTIME(t, _ANS_PLTaskMms_SeeData, SubmitTime)), sendText,
                              PRAVLEN_WIDE(t, _ANS_PLTaskMms_SeeData, Title), MmsSizeText(t.Size)});
        m_list->SetItemImage(row, sms::boxes::TaskStateIcon(t.State));
        // The record goes in before the item value is set, because the value is the size after the
        // push: the first row gets 1. Each record has its own allocation, so a pointer from TaskAt
        // holds until the next listing clears m_tasks.
        m_tasks.push_back(std::make_unique<_ANS_PLTaskMms_SeeData>(t));
        m_list->SetItemData(row, CReportCtrl::ItemValue(m_tasks.size()));
    }
    m_list->show();
}

void CFMmsTask::OnStateReply(QByteArrayView body)
{
    // Laid out as the SMS tasks' state reply.
    const auto reply = SucceededStateReply(body);
    if (!reply)
        return;
    // The row may hold another task by now: only the task the request named changes.
    const int row = m_list->FindRowKey(CReportCtrl::RowKey(reply->row));
    // TaskAt also covers a row that is no longer in the list: it gives null and the reply changes
    // nothing.
    const _ANS_PLTaskMms_SeeData* task = TaskAt(row);
    // Only the text in column 1 changes. The record keeps the State it was listed with, and the
    // menu and later requests go on using that until a new listing; the icon stays as well.
    if (task && task->TaskID == reply->taskId)
        m_list->SetItemText(row, 1, sms::boxes::TaskStateText(reply->newState));
}

std::optional<std::vector<int>> CFMmsTask::SelectedTaskCommands() const
{
    const _ANS_PLTaskMms_SeeData* task = TaskAt(m_list->FindNextSelected(-1));
    if (!task)
        return std::nullopt;
    return sms::boxes::TaskCommands(task->State, task->Numbers, task->Sent, MayApprove());
}

void CFMmsTask::OnCommand(int id)
{
    // ID_VIEW (1274) is below the range 1275 to 1278 and does nothing here.
    if (id == ID_REFRESH)
        RequestList();
    else if (id >= ID_STOP && id <= ID_FAIL)
        ChangeState(id);
}

void CFMmsTask::ChangeState(int command)
{
    const QString question = CommandQuestion(command);
    // A command without a question is not carried out.
    if (question.isEmpty() || !Confirm(question))
        return;
    // Row and record are looked up only after the answer: a listing that arrives while the
    // question is open frees the old records, and a pointer taken earlier would dangle.
    const int row = m_list->FindNextSelected(-1);
    const _ANS_PLTaskMms_SeeData* task = TaskAt(row);
    if (!task)
        return;
    // The row field carries the row's key, which the reply brings back.
    Send(CMD_SET_MMS_TASK_STATE, MakeMmsTaskStateRequest(*task, sms::boxes::TaskCommandState(command, task->State),
                                                         int32_t(m_list->GetRowKey(row))));
}
