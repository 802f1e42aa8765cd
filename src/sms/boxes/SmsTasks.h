#pragma once
// The SMS tasks kept on the server: the list request (2063) and its reply, the state change
// (2065) and its reply, the state texts and icons, and which state changes a task offers.
// Packed, little-endian; texts UTF-16, zero-terminated.
#include "platform/RecordBytes.h"
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sms::boxes {

#pragma pack(push, 1)
struct _ANS_PLTaskSms_SeeData {
    int32_t TaskID;
    int32_t State;
    int32_t Echo0;   // echoed at offset 0 of request 2065
    int32_t Echo4;   // echoed at offset 4 of request 2065
    uint8_t Reserved1[128];
    char16_t Msg[2048];
    int32_t Numbers;
    int32_t Sent;
    uint8_t Reserved2[4];
    SYSTEMTIME SendTime;
    uint8_t Reserved3[8];
    char16_t User[32];
    SYSTEMTIME SubmitTime;
    uint8_t Reserved4[128];
};

struct ListSmsTasksRequest {
    int32_t CorpID;
    int32_t Zero;
    int32_t MinusOne;
    uint8_t Reserved[292];
};

struct SetSmsTaskStateRequest {
    int32_t Echo0;
    int32_t Echo4;
    int32_t TaskID;
    int32_t State;
    int32_t NewState;
    int32_t Row;
    uint8_t Reserved[4244];
};

struct SetSmsTaskStateReplyHeader {
    int32_t Result;
    int32_t TaskID;
    int32_t Reserved;
    int32_t NewState;
    int32_t Row;
};
#pragma pack(pop)

static_assert(sizeof(_ANS_PLTaskSms_SeeData) == 4484);
static_assert(offsetof(_ANS_PLTaskSms_SeeData, Msg) == 144);
static_assert(offsetof(_ANS_PLTaskSms_SeeData, Numbers) == 4240);
static_assert(offsetof(_ANS_PLTaskSms_SeeData, Sent) == 4244);
static_assert(offsetof(_ANS_PLTaskSms_SeeData, SendTime) == 4252);
static_assert(offsetof(_ANS_PLTaskSms_SeeData, User) == 4276);
static_assert(offsetof(_ANS_PLTaskSms_SeeData, SubmitTime) == 4340);
static_assert(sizeof(ListSmsTasksRequest) == 304);
static_assert(sizeof(SetSmsTaskStateRequest) == 4268);
static_assert(sizeof(SetSmsTaskStateReplyHeader) == 20);

// Offset of the first entry in reply 2063.
constexpr qsizetype kTaskListEntriesAt = 260;

QByteArray MakeListSmsTasksRequest(int32_t corpId);
// The entries of reply 2063 that the body really holds; nothing for a body without its count.
std::optional<std::vector<_ANS_PLTaskSms_SeeData>> ReadSmsTaskList(QByteArrayView body);

QByteArray MakeSetSmsTaskStateRequest(const _ANS_PLTaskSms_SeeData& task, int32_t newState, int32_t row);
// A state change request of any task kind, laid out as Request: the task's two echoed
// fields, its id and listed state, the new state and the row, the rest zero.
template <typename Request, typename Task>
QByteArray MakeTaskStateRequest(const Task& task, int32_t newState, int32_t row)
{
    auto r = platform::ZeroRecord<Request>();
    r.Echo0 = task.Echo0;
    r.Echo4 = task.Echo4;
    r.TaskID = task.TaskID;
    r.State = task.State;
    r.NewState = newState;
    r.Row = row;
    return platform::RecordBytes(r);
}
struct SetSmsTaskStateReply {
    int32_t result = 0;
    int32_t taskId = 0;
    int32_t newState = 0;
    int32_t row = 0;
    QString reason;   // read to the first NUL or the body's end
};
std::optional<SetSmsTaskStateReply> ReadSetSmsTaskStateReply(QByteArrayView body);

// The state column's text ("未知状态" outside 0..10) and icon (-1: none; 0 waiting, 1 sending,
// 2 failed or stopped, 3 finished).
QString TaskStateText(int state);
int TaskStateIcon(int state);

// The state commands a task offers, in menu order.
enum TaskCommand : int { ID_TASK_STOP = 1275, ID_TASK_RESTART = 1276, ID_TASK_APPROVE = 1277, ID_TASK_REJECT = 1278 };
std::vector<int> TaskCommands(const _ANS_PLTaskSms_SeeData& task, bool mayApprove);
// The same for any task kind: its listed state, number count and numbers sent.
std::vector<int> TaskCommands(int state, int numbers, int sent, bool mayApprove);
// The state a command asks for.
int32_t TaskCommandState(int command, const _ANS_PLTaskSms_SeeData& task);
int32_t TaskCommandState(int command, int listedState);

}  // namespace sms::boxes
