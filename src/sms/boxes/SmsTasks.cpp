/*
 * Packs and unpacks the messages about server-side SMS tasks and holds the rules for their numeric
 * states. A listed state selects a text, an icon and the commands on offer; a chosen command maps
 * to a new state, which goes into the change request together with the listed one. The state
 * tables and the command rules use the same numbering, so a new state has to be added to all of
 * them.
 */
#include "sms/boxes/SmsTasks.h"

#include "platform/RecordBytes.h"

#include <algorithm>
#include <cstring>

namespace sms::boxes {

QByteArray MakeListSmsTasksRequest(int32_t corpId)
{
    auto r = platform::ZeroRecord<ListSmsTasksRequest>();
    r.CorpID = corpId;
    r.Zero = 0;
    r.MinusOne = -1;
    return platform::RecordBytes(r);
}

std::optional<std::vector<_ANS_PLTaskSms_SeeData>> ReadSmsTaskList(QByteArrayView body)
{
    // The count needs four bytes; a shorter body gives nullopt, whereas a count of 0 gives an
    // empty list.
    if (body.size() < 4)
        return std::nullopt;
    int32_t count = 0;
    std::memcpy(&count, body.data(), 4);
    // A body may hold the count yet end before the entries begin: at 100 bytes the difference is
    // -160, which max turns into 0.
    const qsizetype room = std::max<qsizetype>(0, body.size() - kTaskListEntriesAt) / qsizetype(sizeof(_ANS_PLTaskSms_SeeData));
    const qsizetype n = std::clamp<qsizetype>(count, 0, room);
    std::vector<_ANS_PLTaskSms_SeeData> tasks(static_cast<size_t>(n));
    if (n)
        std::memcpy(tasks.data(), body.data() + kTaskListEntriesAt, size_t(n) * sizeof(_ANS_PLTaskSms_SeeData));
    return tasks;
}

QByteArray MakeSetSmsTaskStateRequest(const _ANS_PLTaskSms_SeeData& task, int32_t newState, int32_t row)
{
    return MakeTaskStateRequest<SetSmsTaskStateRequest>(task, newState, row);
}

std::optional<SetSmsTaskStateReply> ReadSetSmsTaskStateReply(QByteArrayView body)
{
    const auto head = platform::ReadRecord<SetSmsTaskStateReplyHeader>(body);
    if (!head)
        return std::nullopt;
    SetSmsTaskStateReply reply;
    reply.result = head->Result;
    reply.taskId = head->TaskID;
    reply.newState = head->NewState;
    reply.row = head->Row;
    // A trailing odd byte is dropped by the division, and the reason is read from at most 4096
    // characters.
    const qsizetype chars = (body.size() - qsizetype(sizeof(SetSmsTaskStateReplyHeader))) / 2;
    reply.reason = platform::ReadWide(body.data() + sizeof(SetSmsTaskStateReplyHeader), size_t(std::min<qsizetype>(chars, 4096)));
    return reply;
}

QString TaskStateText(int state)
{
    // Indexed directly by state, so the order matters and the eleven entries must match the 0 to
    // 10 check below.
    static const char16_t* const kTexts[] = {u"正在上传", u"待发送", u"管理员审核", u"审核失败", u"正在发送", u"余额不足",
                                             u"强制停止", u"发送完成", u"内部审核", u"内部审核", u"内部审核失败"};
    if (state < 0 || state > 10)
        return QStringLiteral("未知状态");
    return QString::fromUtf16(kTexts[state]);
}

int TaskStateIcon(int state)
{
    // Same indexing as the texts. State 0 deliberately has no icon and shares -1 with unknown
    // states.
    static const int kIcons[] = {-1, 0, 0, 2, 1, 2, 2, 3, 0, 0, 2};
    return state < 0 || state > 10 ? -1 : kIcons[state];
}

std::vector<int> TaskCommands(const _ANS_PLTaskSms_SeeData& task, bool mayApprove)
{
    return TaskCommands(task.State, task.Numbers, task.Sent, mayApprove);
}

std::vector<int> TaskCommands(int s, int numbers, int sent, bool mayApprove)
{
    std::vector<int> ids;
    // The order of the pushes is the menu order: stop, approve, reject, restart. State 5 offers
    // both stop and restart.
    if (s == 1 || s == 2 || s == 4 || s == 5)
        ids.push_back(ID_TASK_STOP);
    if (mayApprove && (s == 8 || s == 9)) {
        ids.push_back(ID_TASK_APPROVE);
        ids.push_back(ID_TASK_REJECT);
    }
    // A finished task (7) can restart only while numbers remain: 80 sent of 100 offers it, 100 of
    // 100 does not.
    if ((s == 5 || s == 6 || s == 7) && !(s == 7 && sent >= numbers))
        ids.push_back(ID_TASK_RESTART);
    return ids;
}

int32_t TaskCommandState(int command, const _ANS_PLTaskSms_SeeData& task)
{
    return TaskCommandState(command, task.State);
}

int32_t TaskCommandState(int command, int listedState)
{
    switch (command) {
    case ID_TASK_STOP:
        return 6;
    case ID_TASK_APPROVE:
        // Approval depends on the listed state: 9 moves on to 2, the administrator's review, while
        // 8 goes straight to 1, waiting to be sent.
        return listedState == 9 ? 2 : 1;
    case ID_TASK_REJECT:
        return 10;
    default:
        // Restart has no case of its own and lands here, as does an unknown command; both ask for
        // state 1.
        return 1;
    }
}

}  // namespace sms::boxes
