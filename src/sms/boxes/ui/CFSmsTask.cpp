#include "sms/boxes/ui/CFSmsTask.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"

#include <QKeyEvent>

#include <algorithm>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

using namespace sms::boxes;
using platform::Prompts;

// The four state icons: waiting, sending, failed or stopped, finished.
QList<QIcon> CFSmsTask::StateIcons()
{
    const QColor colours[] = {QColor(0xE0, 0xA0, 0x20), QColor(0x30, 0x80, 0xE0), QColor(0xD0, 0x30, 0x30),
                              QColor(0x30, 0xA0, 0x40)};
    QList<QIcon> icons;
    for (int i = 0; i < 4; ++i) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(colours[i].darker(140));
        p.setBrush(colours[i]);
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        p.setPen(QPen(Qt::white, 1.6));
        switch (i) {
        case 0:   // clock hands
            p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
            p.drawLine(QPointF(8, 8), QPointF(10.5, 8));
            break;
        case 1:   // arrow
            p.drawLine(QPointF(5, 8), QPointF(11, 8));
            p.drawLine(QPointF(8.5, 5.5), QPointF(11, 8));
            p.drawLine(QPointF(8.5, 10.5), QPointF(11, 8));
            break;
        case 2:   // cross
            p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
            break;
        default:   // tick
            p.drawLine(QPointF(5, 8.5), QPointF(7.2, 10.5));
            p.drawLine(QPointF(7.2, 10.5), QPointF(11, 5.5));
            break;
        }
        p.end();
        icons << QIcon(pixmap);
    }
    return icons;
}

namespace {

QString TaskTime(const SYSTEMTIME& t)
{
    return QString::asprintf("%04d.%02d.%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
}

}  // namespace

CFSmsTask::CFSmsTask(QWidget* parent) : CPage(parent)
{
    setObjectName(QStringLiteral("CFSmsTask"));
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->SubclassHeader();
    m_list->SetColumns(kColumns);
    m_list->SetGridLines(true);
    m_list->SetImageList(StateIcons());
    m_list->setGeometry(rect());
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        QMenu* menu = BuildContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    if (g_pMainFrame) {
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
    m_list->hide();
    m_list->DeleteAllItems();
    m_list->show();
    const int32_t corp = m_ownAccount || !g_pMainFrame ? m_corpId : g_pMainFrame->m_nCorpID;
    Send(CMD_LIST_SMS_TASKS, MakeListSmsTasksRequest(corp));
}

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
        if (auto tasks = ReadSmsTaskList(body))
            FillList(std::move(*tasks));
    } else if (block.Code == int32_t(CMD_SET_SMS_TASK_STATE)) {
        OnStateReply(body);
    }
}

void CFSmsTask::FillList(std::vector<_ANS_PLTaskSms_SeeData> tasks)
{
    m_list->hide();
    m_list->DeleteAllItems();
    // The rows of the earlier listing are gone, and with them every use of its copies.
    m_tasks = std::move(tasks);
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        const _ANS_PLTaskSms_SeeData& t = m_tasks[i];
        const int row = m_list->GetItemCount();
        const SYSTEMTIME send = PRAVLEN_SYSTEMTIME(t, _ANS_PLTaskSms_SeeData, SendTime);
        const QString sendText = platform::FromSystemTime(send).isValid() ? TaskTime(send) : QStringLiteral(" ");
        m_list->InsertItemEx(row, QString::number(row + 1),
                             {TaskStateText(t.State), PRAVLEN_WIDE(t, _ANS_PLTaskSms_SeeData, User),
                              QString::number(t.Numbers), QString::number(t.Sent),
                              TaskTime(PRAVLEN_SYSTEMTIME(t, _ANS_PLTaskSms_SeeData, SubmitTime)), sendText,
                              PRAVLEN_WIDE(t, _ANS_PLTaskSms_SeeData, Msg)});
        m_list->SetItemImage(row, TaskStateIcon(t.State));
        m_list->SetItemData(row, CReportCtrl::ItemValue(i));
    }
    m_list->show();
}

void CFSmsTask::OnStateReply(QByteArrayView body)
{
    const auto reply = ReadSetSmsTaskStateReply(body);
    if (!reply)
        return;
    if (reply->result == 0) {
        Prompts::MessageBox(this, QStringLiteral("修改任务状态失败：%1").arg(reply->reason), QStringLiteral("错误"),
                            platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    // The row may have been refilled meanwhile: only the task it was sent for changes.
    const _ANS_PLTaskSms_SeeData* task = TaskAt(reply->row);
    if (task && task->TaskID == reply->taskId)
        m_list->SetItemText(reply->row, 1, TaskStateText(reply->newState));
}

QMenu* CFSmsTask::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    auto add = [&](const QString& text, int id, bool enabled) {
        QAction* a = menu->addAction(text);
        a->setData(id);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    const _ANS_PLTaskSms_SeeData* task = TaskAt(m_list->FindNextSelected(-1));
    if (!task) {
        add(QStringLiteral(" 更改状态 "), ID_CHANGE_STATE, false);
    } else {
        for (int id : TaskCommands(*task, MayApprove())) {
            switch (id) {
            case ID_TASK_STOP:
                add(QStringLiteral(" 强制停止任务 "), id, true);
                break;
            case ID_TASK_APPROVE:
                add(QStringLiteral(" 审核通过 "), id, true);
                break;
            case ID_TASK_REJECT:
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

void CFSmsTask::OnCommand(int id)
{
    if (id == ID_REFRESH) {
        RequestList();
        return;
    }
    QString question;
    switch (id) {
    case ID_TASK_STOP:
        question = QStringLiteral("确实要强制停止此任务吗？");
        break;
    case ID_TASK_APPROVE:
        question = QStringLiteral("此任务将审核通过？");
        break;
    case ID_TASK_REJECT:
        question = QStringLiteral("此任务将审核失败？");
        break;
    case ID_TASK_RESTART:
        question = QStringLiteral("确实要重新启动此任务吗？");
        break;
    default:
        return;
    }
    const int row = m_list->FindNextSelected(-1);
    const _ANS_PLTaskSms_SeeData* task = TaskAt(row);
    if (!task)
        return;
    // A command the listed state does not offer (a key or a stale menu) does nothing.
    const std::vector<int> offered = TaskCommands(*task, MayApprove());
    if (std::find(offered.begin(), offered.end(), id) == offered.end())
        return;
    if (Prompts::MessageBox(this, question, QStringLiteral("提问"),
                            platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        != platform::IDYES)
        return;
    task = TaskAt(row);
    if (!task)
        return;
    Send(CMD_SET_SMS_TASK_STATE, MakeSetSmsTaskStateRequest(*task, TaskCommandState(id, *task), row));
}

void CFSmsTask::OnListKey(int key)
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

void CFSmsTask::keyPressEvent(QKeyEvent* e)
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

void CFSmsTask::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    m_list->setGeometry(rect());
}
