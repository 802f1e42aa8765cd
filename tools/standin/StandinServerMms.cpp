/*
 * Keeps two in-memory tables, scheduled MMS and MMS tasks, and builds the packet bodies that list
 * and change them. A test fills the tables with records made by Entry and Task; the handlers
 * installed at the end pass request bodies to the tables and wrap what comes back as replies.
 * Deletions change the same list that later listings read, so a client that lists again sees their
 * effect. Access to the tables' data goes through a mutex, since tests and handlers share them.
 */
#include "standin/StandinServerMms.h"

#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <algorithm>
#include <cstring>

namespace standin {

using namespace faxmms::server;

ScheduledMmsEntry ScheduledMmsTable::Entry(int32_t id, const QString& recipient, const QString& extra, const QString& title,
                                           const QDateTime& submitted, const QDateTime& scheduled)
{
    auto e = platform::ZeroRecord<ScheduledMmsEntry>();
    e.ID = id;
    PRAVLEN_SET_WIDE(e, ScheduledMmsEntry, Recipient, recipient);
    PRAVLEN_SET_WIDE(e, ScheduledMmsEntry, Extra, extra);
    PRAVLEN_SET_WIDE(e, ScheduledMmsEntry, Title, title);
    PRAVLEN_SET_SYSTEMTIME(e, ScheduledMmsEntry, SubmitTime, platform::ToSystemTime(submitted));
    PRAVLEN_SET_SYSTEMTIME(e, ScheduledMmsEntry, SendTime, platform::ToSystemTime(scheduled));
    return e;
}

// Replaces the entries alone; piece sizes and refused ids set earlier stay in force.
void ScheduledMmsTable::SetEntries(std::vector<ScheduledMmsEntry> entries)
{
    std::lock_guard lock(m_lock);
    m_entries = std::move(entries);
}

// Returns a copy, so the caller can inspect it after the lock is released while requests go on
// changing the table.
std::vector<ScheduledMmsEntry> ScheduledMmsTable::Entries() const
{
    std::lock_guard lock(m_lock);
    return m_entries;
}

void ScheduledMmsTable::SetPieces(QList<int> pieces)
{
    std::lock_guard lock(m_lock);
    m_pieces = std::move(pieces);
}

void ScheduledMmsTable::RefuseDelete(int32_t id)
{
    std::lock_guard lock(m_lock);
    m_refused.insert(id);
}

// Cuts the entries into packets. Done is the running total including the current packet, Count is
// that packet's own share, Total is the same in all of them. With 5 entries and pieces {2}, the
// packets carry Count 2, 2, 1 and Done 2, 4, 5.
QList<QByteArray> ScheduledMmsTable::ListingBodies() const
{
    std::lock_guard lock(m_lock);
    QList<QByteArray> bodies;
    const int total = int(m_entries.size());
    int done = 0;
    int piece = 0;
    // The body runs before the test so that an empty table still yields one packet, a header with
    // zero counts.
    do {
        // Past the end of m_pieces the last size is used again. A size of 0 or less is raised to
        // 1; otherwise done would not advance and the loop would never end.
        const int size = m_pieces.isEmpty() ? total : std::max(1, m_pieces.value(piece, m_pieces.last()));
        ++piece;
        const int n = std::min(size, total - done);
        auto head = platform::ZeroRecord<ScheduledMmsListHeader>();
        head.Done = done + n;
        head.Total = total;
        head.Count = n;
        QByteArray body = platform::RecordBytes(head);
        if (n)
            body.append(reinterpret_cast<const char*>(m_entries.data() + done), qsizetype(n) * qsizetype(sizeof(ScheduledMmsEntry)));
        bodies << body;
        done += n;
    } while (done < total);
    return bodies;
}

// Removes the entries named in the request and reports those really removed. Refused and unknown
// ids are skipped, and an id named twice is reported once, because its entry is gone by the second
// look. The row of the request goes back with the id.
QByteArray ScheduledMmsTable::Delete(QByteArrayView request)
{
    std::lock_guard lock(m_lock);
    std::vector<ScheduledMmsDeleteItem> deleted;
    for (const ScheduledMmsRef& ref : ReadScheduledMmsDeleteRequest(request)) {
        if (m_refused.contains(ref.id))
            continue;
        const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const ScheduledMmsEntry& e) { return e.ID == ref.id; });
        if (it == m_entries.end())
            continue;
        m_entries.erase(it);
        auto item = platform::ZeroRecord<ScheduledMmsDeleteItem>();
        item.ID = ref.id;
        item.Row = ref.row;
        deleted.push_back(item);
    }
    // The reply head is 68 bytes with the count at +0 and zeros after it; the deleted items
    // follow. With nothing deleted, the head goes out alone with count 0.
    QByteArray body(68, '\0');
    const int32_t n = int32_t(deleted.size());
    std::memcpy(body.data(), &n, 4);
    if (n)
        body.append(reinterpret_cast<const char*>(deleted.data()), qsizetype(n) * qsizetype(sizeof(ScheduledMmsDeleteItem)));
    return body;
}

_ANS_PLTaskMms_SeeData MmsTaskTable::Task(int32_t id, int32_t state, int32_t numbers, int32_t sent, const QString& user,
                                          const QString& title)
{
    auto t = platform::ZeroRecord<_ANS_PLTaskMms_SeeData>();
    t.TaskID = id;
    t.State = state;
    // Both echo values derive from the id, so they differ between tasks and from each other: task
    // 7 gets 71 and 72.
    t.Echo0 = id * 10 + 1;
    t.Echo4 = id * 10 + 2;
    t.Numbers = numbers;
    t.Sent = sent;
    t.Size = 30 * 1024 + 512;
    PRAVLEN_SET_WIDE(t, _ANS_PLTaskMms_SeeData, User, user);
    PRAVLEN_SET_WIDE(t, _ANS_PLTaskMms_SeeData, Title, title);
    PRAVLEN_SET_SYSTEMTIME(t, _ANS_PLTaskMms_SeeData, SubmitTime,
                           platform::ToSystemTime(QDateTime(QDate(2026, 3, 12), QTime(9, 30))));
    return t;
}

void MmsTaskTable::SetFirstPacket(std::vector<_ANS_PLTaskMms_SeeData> tasks)
{
    std::lock_guard lock(m_lock);
    m_first = std::move(tasks);
}

// The table's own packet is sent even when it has no tasks, and comes last. The extra first packet
// appears just when a test has set one. The lock is the one inherited from TaskTable, which also
// guards m_tasks.
QList<QByteArray> MmsTaskTable::ListBodies() const
{
    std::lock_guard lock(m_lock);
    QList<QByteArray> bodies;
    if (!m_first.empty())
        bodies << ListBodyOf(kMmsTaskListEntriesAt, m_first);
    bodies << ListBodyOf(kMmsTaskListEntriesAt, m_tasks);
    return bodies;
}

void InstallServerMmsPages(StandIn& server, std::shared_ptr<ScheduledMmsTable> scheduled, std::shared_ptr<MmsTaskTable> tasks)
{
    server.SetHandler(CMD_LIST_SCHEDULED_MMS, [scheduled](StandIn&, const Request& request) {
        if (request.body.size() < qsizetype(sizeof(ScheduledMmsListRequest)))
            return QList<Reply>();
        return PacketReplies(CMD_LIST_SCHEDULED_MMS, scheduled->ListingBodies());
    });
    server.SetHandler(CMD_DELETE_SCHEDULED_MMS, [scheduled](StandIn&, const Request& request) {
        return QList<Reply>{Reply::Packet(CMD_DELETE_SCHEDULED_MMS, scheduled->Delete(request.body))};
    });
    server.SetHandler(CMD_LIST_MMS_TASKS, [tasks](StandIn&, const Request& request) {
        // A listing request shorter than 304 bytes gets no reply at all, unlike an empty table,
        // which is answered with a packet.
        if (request.body.size() < 304)
            return QList<Reply>();
        return PacketReplies(CMD_LIST_MMS_TASKS, tasks->ListBodies());
    });
    server.SetHandler(CMD_SET_MMS_TASK_STATE, [tasks](StandIn&, const Request& request) {
        const auto change = platform::ReadRecord<MmsTaskStateRequest>(request.body);
        if (!change)
            return QList<Reply>();
        return QList<Reply>{Reply::Packet(CMD_SET_MMS_TASK_STATE, tasks->ApplyState(*change))};
    });
}

}  // namespace standin
