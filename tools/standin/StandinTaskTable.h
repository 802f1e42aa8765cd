#pragma once
// What the stand-in's tables of message tasks on the server share: the tasks the test sets,
// scripted refusals of a state change, the listing body (the count at +0, the records from
// `entriesAt`) and the state reply (result, task id, 0, new state, row, then the reason as
// zero-terminated UTF-16).
#include "standin/StandIn.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

namespace standin {

// Each body as a packet of `code`.
inline QList<Reply> PacketReplies(uint32_t code, const QList<QByteArray>& bodies)
{
    QList<Reply> replies;
    for (const QByteArray& body : bodies)
        replies << Reply::Packet(code, body);
    return replies;
}

template <typename Task>
class TaskTable {
public:
    void SetTasks(std::vector<Task> tasks)
    {
        std::lock_guard lock(m_lock);
        m_tasks = std::move(tasks);
    }
    std::vector<Task> Tasks() const
    {
        std::lock_guard lock(m_lock);
        return m_tasks;
    }
    // A state change for this task fails with the reason.
    void Refuse(int32_t taskId, const QString& reason)
    {
        std::lock_guard lock(m_lock);
        m_refusals.insert(taskId, reason);
    }
    // The reply to a state change request (any layout with TaskID, NewState and Row).
    template <typename Request>
    QByteArray ApplyState(const Request& request)
    {
        std::lock_guard lock(m_lock);
        int32_t head[5] = {1, request.TaskID, 0, request.NewState, request.Row};
        QString reason;
        const auto it = std::find_if(m_tasks.begin(), m_tasks.end(), [&](const Task& t) { return t.TaskID == request.TaskID; });
        if (m_refusals.contains(request.TaskID)) {
            head[0] = 0;
            reason = m_refusals.value(request.TaskID);
        } else if (it == m_tasks.end()) {
            head[0] = 0;
            reason = QStringLiteral("任务不存在");
        } else {
            it->State = request.NewState;
        }
        QByteArray body(reinterpret_cast<const char*>(head), sizeof head);
        QByteArray text(qsizetype(reason.size() + 1) * 2, '\0');
        std::memcpy(text.data(), reason.utf16(), size_t(reason.size()) * 2);
        return body + text;
    }

protected:
    // A listing body of `tasks`; call with the lock held.
    static QByteArray ListBodyOf(qsizetype entriesAt, const std::vector<Task>& tasks)
    {
        QByteArray body(entriesAt, '\0');
        const int32_t n = int32_t(tasks.size());
        std::memcpy(body.data(), &n, 4);
        if (n)
            body.append(reinterpret_cast<const char*>(tasks.data()), qsizetype(n) * qsizetype(sizeof(Task)));
        return body;
    }

    mutable std::mutex m_lock;
    std::vector<Task> m_tasks;
    QHash<int32_t, QString> m_refusals;
};

}  // namespace standin
