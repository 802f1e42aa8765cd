/*
 * Plays the server's part for two tables, scheduled messages and message tasks, which live in
 * memory and change as requests arrive. The handlers check or decode the request body, call the
 * table, and pack what it returns into replies; a body too short for its record gets no reply.
 * Listing and searching share one path: a copy of the chosen rows is cut into packets by
 * ListingBodies. Deletions and state changes alter the table itself, so later listings show them.
 * Each table locks its own mutex inside its methods, so the handlers take no lock.
 */
#include "standin/StandinSmsServer.h"

#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <algorithm>
#include <cstring>

namespace standin {

using namespace sms::boxes;

ScheduledSmsRecord ScheduledSmsTable::Row(int32_t id, const QString& mobile, const QString& name, const QString& msg,
                                          const QDateTime& submitted, const QDateTime& scheduled)
{
    auto r = platform::ZeroRecord<ScheduledSmsRecord>();
    r.ID = id;
    PRAVLEN_SET_WIDE(r, ScheduledSmsRecord, Mobile, mobile);
    PRAVLEN_SET_WIDE(r, ScheduledSmsRecord, Name, name);
    PRAVLEN_SET_WIDE(r, ScheduledSmsRecord, Msg, msg);
    PRAVLEN_SET_SYSTEMTIME(r, ScheduledSmsRecord, SubmitTime, platform::ToSystemTime(submitted));
    PRAVLEN_SET_SYSTEMTIME(r, ScheduledSmsRecord, SendTime, platform::ToSystemTime(scheduled));
    return r;
}

void ScheduledSmsTable::SetRows(std::vector<ScheduledSmsRecord> rows)
{
    std::lock_guard lock(m_lock);
    m_rows = std::move(rows);
}

std::vector<ScheduledSmsRecord> ScheduledSmsTable::Rows() const
{
    std::lock_guard lock(m_lock);
    return m_rows;
}

void ScheduledSmsTable::SetPacketSize(int rows)
{
    std::lock_guard lock(m_lock);
    // At least 1, because ListingBodies moves on by this many rows a turn and would never finish
    // with 0.
    m_packetSize = std::max(1, rows);
}

void ScheduledSmsTable::RefuseDelete(int32_t id)
{
    std::lock_guard lock(m_lock);
    m_refused.insert(id);
}

// Each head holds the rows sent so far including this packet, the total, and this packet's own
// count. 250 rows at 100 a packet give 100/250/100, 200/250/100 and 250/250/50. The loop tests at
// its end, so an empty listing still yields one packet with 0/0/0. The lock covers only the packet
// size, as the rows belong to the caller.
QList<QByteArray> ScheduledSmsTable::ListingBodies(const std::vector<ScheduledSmsRecord>& rows) const
{
    int size = 100;
    {
        std::lock_guard lock(m_lock);
        size = m_packetSize;
    }
    QList<QByteArray> bodies;
    const int total = int(rows.size());
    int done = 0;
    do {
        const int n = std::min(size, total - done);
        const ScheduledListReplyHeader head{done + n, total, n};
        QByteArray body = platform::RecordBytes(head);
        if (n)
            body.append(reinterpret_cast<const char*>(rows.data() + done), qsizetype(n) * qsizetype(sizeof(ScheduledSmsRecord)));
        bodies << body;
        done += n;
    } while (done < total);
    return bodies;
}

// A row must pass each filter in use. Empty texts filter nothing; others match as case-sensitive
// substrings. TimeType 1 tests the submit time and 2 the scheduled time, both ends included, and a
// row whose time is invalid drops out; other values ignore the range. Rows() returns a copy, so
// the table is not locked during the search.
std::vector<ScheduledSmsRecord> ScheduledSmsTable::Find(const FindScheduledSmsRequest& request) const
{
    const QString mobile = PRAVLEN_WIDE(request, FindScheduledSmsRequest, Mobile);
    const QString msg = PRAVLEN_WIDE(request, FindScheduledSmsRequest, Msg);
    const QDateTime start = platform::FromSystemTime(PRAVLEN_SYSTEMTIME(request, FindScheduledSmsRequest, Start));
    const QDateTime end = platform::FromSystemTime(PRAVLEN_SYSTEMTIME(request, FindScheduledSmsRequest, End));
    std::vector<ScheduledSmsRecord> found;
    for (const ScheduledSmsRecord& r : Rows()) {
        if (!mobile.isEmpty() && !PRAVLEN_WIDE(r, ScheduledSmsRecord, Mobile).contains(mobile))
            continue;
        if (!msg.isEmpty() && !PRAVLEN_WIDE(r, ScheduledSmsRecord, Msg).contains(msg))
            continue;
        if (request.TimeType == 1 || request.TimeType == 2) {
            const QDateTime t = platform::FromSystemTime(request.TimeType == 1 ? PRAVLEN_SYSTEMTIME(r, ScheduledSmsRecord, SubmitTime)
                                                                              : PRAVLEN_SYSTEMTIME(r, ScheduledSmsRecord, SendTime));
            if (!t.isValid() || t < start || t > end)
                continue;
        }
        found.push_back(r);
    }
    return found;
}

// The result keeps the order of the request and leaves out refused and unknown ids. Each ref
// removes at most one row, so an id named twice is reported once if only one row has it.
std::vector<ScheduledRef> ScheduledSmsTable::Delete(const std::vector<ScheduledRef>& refs)
{
    std::lock_guard lock(m_lock);
    std::vector<ScheduledRef> deleted;
    for (const ScheduledRef& ref : refs) {
        if (m_refused.contains(ref.id))
            continue;
        const auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const ScheduledSmsRecord& r) {
            int32_t id = 0;
            // Relies on the id being the first four bytes of the record.
            std::memcpy(&id, &r, 4);
            return id == ref.id;
        });
        if (it == m_rows.end())
            continue;
        m_rows.erase(it);
        deleted.push_back(ref);
    }
    return deleted;
}

_ANS_PLTaskSms_SeeData SmsTaskTable::Task(int32_t id, int32_t state, int32_t numbers, int32_t sent, const QString& user,
                                          const QString& msg)
{
    auto t = platform::ZeroRecord<_ANS_PLTaskSms_SeeData>();
    t.TaskID = id;
    t.State = state;
    // Derived from the id so that they differ between tasks and can be predicted: task 7 gets 71
    // and 72.
    t.Echo0 = id * 10 + 1;
    t.Echo4 = id * 10 + 2;
    t.Numbers = numbers;
    t.Sent = sent;
    PRAVLEN_SET_WIDE(t, _ANS_PLTaskSms_SeeData, User, user);
    PRAVLEN_SET_WIDE(t, _ANS_PLTaskSms_SeeData, Msg, msg);
    // A fixed time, so a task's content does not depend on when it was built.
    PRAVLEN_SET_SYSTEMTIME(t, _ANS_PLTaskSms_SeeData, SubmitTime, platform::ToSystemTime(QDateTime(QDate(2026, 3, 12), QTime(9, 30))));
    return t;
}

QByteArray SmsTaskTable::ListBody() const
{
    // ListBodyOf takes no lock itself and reads m_tasks by reference, so the lock must last until
    // the body is built.
    std::lock_guard lock(m_lock);
    return ListBodyOf(kTaskListEntriesAt, m_tasks);
}

void InstallSmsServerPages(StandIn& server, std::shared_ptr<ScheduledSmsTable> scheduled, std::shared_ptr<SmsTaskTable> tasks)
{
    server.SetHandler(CMD_LIST_SCHEDULED_SMS, [scheduled](StandIn&, const Request& request) {
        if (request.body.size() < qsizetype(sizeof(ScheduledListRequest)))
            return QList<Reply>();
        return PacketReplies(CMD_LIST_SCHEDULED_SMS, scheduled->ListingBodies(scheduled->Rows()));
    });
    server.SetHandler(CMD_FIND_SCHEDULED_SMS, [scheduled](StandIn&, const Request& request) {
        const auto find = platform::ReadRecord<FindScheduledSmsRequest>(request.body);
        if (!find)
            return QList<Reply>();
        return PacketReplies(CMD_FIND_SCHEDULED_SMS, scheduled->ListingBodies(scheduled->Find(*find)));
    });
    server.SetHandler(CMD_DELETE_SCHEDULED_SMS, [scheduled](StandIn&, const Request& request) {
        const std::vector<ScheduledRef> deleted = scheduled->Delete(ReadScheduledRefs(request.body, 8));
        // A count, then an id and row pair of 8 bytes for each deletion: two deletions make 20
        // bytes. If nothing was deleted the reply still goes out, as a lone zero count.
        QByteArray body(4 + 8 * qsizetype(deleted.size()), '\0');
        const int32_t n = int32_t(deleted.size());
        std::memcpy(body.data(), &n, 4);
        for (size_t i = 0; i < deleted.size(); ++i) {
            const int32_t pair[2] = {deleted[i].id, deleted[i].row};
            std::memcpy(body.data() + 4 + 8 * i, pair, 8);
        }
        return QList<Reply>{Reply::Packet(CMD_DELETE_SCHEDULED_SMS, body)};
    });
    server.SetHandler(CMD_LIST_SMS_TASKS, [tasks](StandIn&, const Request& request) {
        if (request.body.size() < qsizetype(sizeof(ListSmsTasksRequest)))
            return QList<Reply>();
        return QList<Reply>{Reply::Packet(CMD_LIST_SMS_TASKS, tasks->ListBody())};
    });
    server.SetHandler(CMD_SET_SMS_TASK_STATE, [tasks](StandIn&, const Request& request) {
        const auto change = platform::ReadRecord<SetSmsTaskStateRequest>(request.body);
        if (!change)
            return QList<Reply>();
        // ApplyState looks up and changes the task under one lock. A refused or unknown task still
        // gets a reply, with result 0 and a reason.
        return QList<Reply>{Reply::Packet(CMD_SET_SMS_TASK_STATE, tasks->ApplyState(*change))};
    });
}

}  // namespace standin
