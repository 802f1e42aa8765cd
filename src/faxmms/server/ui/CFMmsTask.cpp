#include "faxmms/server/ui/CFMmsTask.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"
#include "sms/boxes/ScheduledSms.h"
#include "sms/boxes/SmsTasks.h"
#include "sms/boxes/ui/CFSmsTask.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include <algorithm>

using namespace faxmms::server;
using platform::Prompts;
using sms::boxes::FormatRawTime;

CFMmsTask::CFMmsTask(QWidget* parent) : CPage(parent)
{
    setObjectName(QStringLiteral("CFMmsTask"));
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->SubclassHeader();
    m_list->SetColumns(kColumns);
    m_list->SetGridLines(true);
    m_list->SetImageList(CFSmsTask::StateIcons());
    m_list->setGeometry(rect());
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        QMenu* menu = BuildContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    if (g_pMainFrame) {
        QPointer<CFMmsTask> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::MmsTasks,
                                        [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                            if (self)
                                                self->OnServerReply(block, body);
                                        });
    }
}

CFMmsTask::~CFMmsTask() = default;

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
    m_list->hide();
    m_list->DeleteAllItems();
    m_list->show();
    Send(CMD_LIST_MMS_TASKS, MakeListMmsTasksRequest(g_pMainFrame ? g_pMainFrame->m_nCorpID : 0));
}

const _ANS_PLTaskMms_SeeData* CFMmsTask::TaskAt(int row) const
{
    if (row < 0 || row >= m_list->GetItemCount())
        return nullptr;
    const size_t index = size_t(m_list->GetItemData(row));
    return index >= 1 && index <= m_tasks.size() ? m_tasks[index - 1].get() : nullptr;
}

int CFMmsTask::OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body)
{
    if (block.Code < int32_t(CMD_LIST_MMS_TASKS) || block.Code > int32_t(CMD_SET_MMS_TASK_STATE))
        return 0;
    m_gotReply = true;
    if (block.Code == int32_t(CMD_LIST_MMS_TASKS)) {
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
        const QString sendText = platform::FromSystemTime(send).isValid() ? FormatRawTime(send) : QStringLiteral(" ");
        m_list->InsertItemEx(row, QString::number(row + 1),
                             {sms::boxes::TaskStateText(t.State), PRAVLEN_WIDE(t, _ANS_PLTaskMms_SeeData, User),
                              QString::number(t.Numbers), QString::number(t.Sent),
                              FormatRawTime(PRAVLEN_SYSTEMTIME(t, _ANS_PLTaskMms_SeeData, SubmitTime)), sendText,
                              PRAVLEN_WIDE(t, _ANS_PLTaskMms_SeeData, Title), MmsSizeText(t.Size)});
        m_list->SetItemImage(row, sms::boxes::TaskStateIcon(t.State));
        m_tasks.push_back(std::make_unique<_ANS_PLTaskMms_SeeData>(t));
        m_list->SetItemData(row, CReportCtrl::ItemValue(m_tasks.size()));
    }
    m_list->show();
}

void CFMmsTask::OnStateReply(QByteArrayView body)
{
    // Laid out as the SMS tasks' state reply.
    const auto reply = sms::boxes::ReadSetSmsTaskStateReply(body);
    if (!reply)
        return;
    if (reply->result == 0) {
        Prompts::MessageBox(this, QStringLiteral("修改任务状态失败：%1").arg(reply->reason), QStringLiteral("错误"),
                            platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    // The row may hold another task by now: only the task the request named changes.
    const _ANS_PLTaskMms_SeeData* task = TaskAt(reply->row);
    if (task && task->TaskID == reply->taskId)
        m_list->SetItemText(reply->row, 1, sms::boxes::TaskStateText(reply->newState));
}

QMenu* CFMmsTask::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    auto add = [&](const QString& text, int id, bool enabled) {
        QAction* a = menu->addAction(text);
        a->setData(id);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    const _ANS_PLTaskMms_SeeData* task = TaskAt(m_list->FindNextSelected(-1));
    if (!task) {
        add(QStringLiteral(" 更改状态 "), ID_STOP, false);
    } else {
        for (int id : sms::boxes::TaskCommands(task->State, task->Numbers, task->Sent, MayApprove())) {
            switch (id) {
            case ID_STOP:
                add(QStringLiteral(" 强制停止任务 "), id, true);
                break;
            case ID_PASS:
                add(QStringLiteral(" 审核通过 "), id, true);
                break;
            case ID_FAIL:
                add(QStringLiteral(" 审核失败 "), id, true);
                break;
            default:
                add(QStringLiteral(" 重启任务 "), id, true);
                break;
            }
        }
    }
    menu->addSeparator();
    add(QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    return menu;
}

void CFMmsTask::OnCommand(int id)
{
    if (id == ID_REFRESH)
        RequestList();
    else if (id >= ID_STOP && id <= ID_FAIL)
        ChangeState(id);
}

void CFMmsTask::ChangeState(int command)
{
    QString question;
    switch (command) {
    case ID_STOP:
        question = QStringLiteral("确实要强制停止此任务吗？");
        break;
    case ID_RESTART:
        question = QStringLiteral("确实要重新启动此任务吗？");
        break;
    case ID_PASS:
        question = QStringLiteral("此任务将审核通过？");
        break;
    case ID_FAIL:
        question = QStringLiteral("此任务将审核失败？");
        break;
    default:
        return;
    }
    if (Prompts::MessageBox(this, question, QStringLiteral("提问"),
                            platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        != platform::IDYES)
        return;
    const int row = m_list->FindNextSelected(-1);
    const _ANS_PLTaskMms_SeeData* task = TaskAt(row);
    if (!task)
        return;
    Send(CMD_SET_MMS_TASK_STATE, MakeMmsTaskStateRequest(*task, sms::boxes::TaskCommandState(command, task->State), row));
}

void CFMmsTask::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_R:
        RequestList();
        break;
    case Qt::Key_A:
        m_list->SelectAll();
        break;
    case Qt::Key_Delete:
        // No request deletes a task: the question is all there is.
        Prompts::MessageBox(this, QStringLiteral("确实要删除选中的记录吗？"), QStringLiteral("提问"),
                            platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
        break;
    default:
        break;
    }
}

void CFMmsTask::keyPressEvent(QKeyEvent* e)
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

void CFMmsTask::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    m_list->setGeometry(rect());
}
