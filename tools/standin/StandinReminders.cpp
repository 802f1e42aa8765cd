/*
 * Answers the reminder, query-command and query-authentication requests from lists held in memory,
 * one store per enterprise. InstallReminderServer routes the command codes to Answer, which first
 * learns from the body which enterprise a user belongs to, then edits or lists that enterprise's
 * store; the bodies it returns go out as packets under the request's own code. Tests seed and read
 * the same stores through the setters and getters, and steer outcomes with SetResult,
 * RefuseAuthMobile and KeepOnDelete. One mutex guards all this state, and one ID counter serves
 * the three lists.
 */
#include "standin/StandinReminders.h"

#include "platform/RecordBytes.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <algorithm>
#include <cstring>

using namespace reminders;

namespace standin {

namespace {

// Yields the 4 bytes as the machine stores them; on a little-endian host 1 becomes 01 00 00 00.
QByteArray Int(int32_t v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

// `at` is the offset of the first row and counts from the start of the body, so it must be at
// least 4: the row count takes the first 4 bytes and zeros fill the rest up to `at`. With 4 there
// is no gap.
template <typename T>
QByteArray CountedList(const std::vector<T>& rows, qsizetype at)
{
    QByteArray body = Int(int32_t(rows.size()));
    body.append(QByteArray(at - 4, '\0'));
    for (const T& r : rows)
        body.append(platform::RecordBytes(r));
    return body;
}

// Removes the rows a delete names (unless kept); the pairs removed, in request order.
template <typename T, typename Id>
std::vector<RowRef> Remove(std::vector<T>& rows, const QByteArray& body, const QSet<int32_t>& kept, Id idOf)
{
    std::vector<RowRef> removed;
    // The number of pairs is at +8 and the row/ID pairs start at +12.
    const std::vector<RowRef> asked = ReadRecords<RowRef>(body, 12, ReadInt(body, 8));
    // Kept and unknown IDs are skipped silently, so the reply shows them by their absence. An ID
    // named twice is reported once, because its row is already gone the second time unless another
    // row has the same ID.
    for (const RowRef& ref : asked) {
        if (kept.contains(ref.id))
            continue;
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const T& r) { return idOf(r) == ref.id; });
        if (it == rows.end())
            continue;
        rows.erase(it);
        // The pair goes back as the client sent it; its row number is never checked against the
        // position in `rows`.
        removed.push_back(ref);
    }
    return removed;
}

// The body is a 0, the number of pairs, then 8 bytes per pair: two removed rows give 8 + 16 = 24
// bytes, and none gives 8 bytes with a count of 0.
QByteArray DeleteReply(const std::vector<RowRef>& removed)
{
    QByteArray body = Int(0) + Int(int32_t(removed.size()));
    for (const RowRef& r : removed)
        body += Int(r.row) + Int(r.id);
    return body;
}

}  // namespace

// The weekdays travel in AddMsg and the other number in AddMobile. Fields not set here stay zero,
// since the record starts zeroed and is later sent byte for byte.
CalendarItemRecord ReminderServer::Reminder(int32_t id, int32_t type, const QString& weekdays, const QDateTime& alarm,
                                            const QString& text, int32_t status, const QString& otherMobile)
{
    auto r = platform::ZeroRecord<CalendarItemRecord>();
    r.CalendarID = id;
    r.Type = type;
    shell::SetWide(r.AddMsg, weekdays);
    shell::SetWide(r.AddMobile, otherMobile);
    r.Alarm = platform::ToSystemTime(alarm);
    r.Status = status;
    shell::SetWide(r.Msg, text);
    return r;
}

QueryCommandEntry ReminderServer::Command(int32_t id, const QString& keyword, const QString& reply, int32_t count,
                                          int32_t status, const QString& remark)
{
    auto e = platform::ZeroRecord<QueryCommandEntry>();
    e.QueryID = id;
    e.Status = status;
    shell::SetWide(e.Keyword, keyword);
    e.QueryCount = count;
    shell::SetWide(e.RetMsg, reply);
    shell::SetWide(e.BZ, remark);
    return e;
}

_ANS_QueryFilt_Data ReminderServer::AuthEntry(int32_t id, const QString& mobile, const QString& name, int32_t type,
                                              int32_t status, const QString& remark)
{
    auto e = platform::ZeroRecord<_ANS_QueryFilt_Data>();
    e.FiltID = id;
    e.Status = status;
    e.Type = type;
    shell::SetWide(e.Name, name);
    shell::SetWide(e.Mobile, mobile);
    shell::SetWide(e.BZ, remark);
    return e;
}

void ReminderServer::SetReminders(int32_t corpId, std::vector<CalendarItemRecord> rows)
{
    std::lock_guard lock(m_lock);
    // Replaces the whole list and creates the enterprise's store if it has none; its other two
    // lists are left alone.
    m_stores[corpId].reminders = std::move(rows);
}

std::vector<CalendarItemRecord> ReminderServer::Reminders(int32_t corpId) const
{
    std::lock_guard lock(m_lock);
    // Looks up with find because operator[] would create a store and cannot be used in a const
    // method. The list is returned as a copy, so the caller can read it after the lock is
    // released.
    const auto it = m_stores.find(corpId);
    return it == m_stores.end() ? std::vector<CalendarItemRecord>{} : it->second.reminders;
}

void ReminderServer::SetCommands(int32_t corpId, std::vector<QueryCommandEntry> rows)
{
    std::lock_guard lock(m_lock);
    m_stores[corpId].commands = std::move(rows);
}

std::vector<QueryCommandEntry> ReminderServer::Commands(int32_t corpId) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_stores.find(corpId);
    return it == m_stores.end() ? std::vector<QueryCommandEntry>{} : it->second.commands;
}

void ReminderServer::SetAuthEntries(int32_t corpId, std::vector<_ANS_QueryFilt_Data> rows)
{
    std::lock_guard lock(m_lock);
    m_stores[corpId].auth = std::move(rows);
}

std::vector<_ANS_QueryFilt_Data> ReminderServer::AuthEntries(int32_t corpId) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_stores.find(corpId);
    return it == m_stores.end() ? std::vector<_ANS_QueryFilt_Data>{} : it->second.auth;
}

void ReminderServer::SetResult(uint32_t code, int32_t result)
{
    std::lock_guard lock(m_lock);
    // Stays in force until set again for the same code; it is not used up by a request.
    m_results[code] = result;
}

void ReminderServer::RefuseAuthMobile(const QString& mobile)
{
    std::lock_guard lock(m_lock);
    m_refusedMobiles.insert(mobile);
}

void ReminderServer::KeepOnDelete(int32_t id)
{
    std::lock_guard lock(m_lock);
    m_kept.insert(id);
}

// Takes no lock: Answer calls it with m_lock held, and locking the non-recursive mutex again would
// deadlock. A user not yet learned gets enterprise 0.
int32_t ReminderServer::CorpOf(uint32_t userId) const
{
    return m_corpOfUser.value(userId, 0);
}

// Needs m_lock held by the caller, like CorpOf.
int32_t ReminderServer::Result(uint32_t code) const
{
    return m_results.value(code, 1);
}

// Holds the lock from learning the enterprise to building the reply, so a test's setter cannot
// change the lists halfway. An empty list means no reply at all, which is the outcome for an
// unreadable add or change and for an unknown code.
QList<QByteArray> ReminderServer::Answer(uint32_t code, uint32_t userId, const QByteArray& body)
{
    std::lock_guard lock(m_lock);
    // Bodies that name the enterprise and user: the lists at +0, the records at +4
    // (+12 behind a change's mode and row).
    switch (code) {
    // A list body with 9 at +0 and 40 at +4 records user 40 under enterprise 9; a later delete
    // whose head names user 40 then works on store 9.
    case CMD_LIST_REMINDERS:
    case CMD_LIST_QUERY_COMMANDS:
    case CMD_LIST_QUERY_AUTH:
        if (body.size() >= 8)
            m_corpOfUser[uint32_t(ReadInt(body, 4))] = ReadInt(body, 0);
        break;
    case CMD_ADD_REMINDER:
    case CMD_ADD_QUERY_COMMAND:
    case CMD_ADD_QUERY_AUTH:
        if (body.size() >= 12)
            m_corpOfUser[uint32_t(ReadInt(body, 8))] = ReadInt(body, 4);
        break;
    // Changes, state changes and deletes teach nothing here; they rely on what an earlier list or
    // add recorded.
    default:
        break;
    }
    // Must come after the learning step, so that a user's first list request already reaches the
    // right store. The user is the one in the head, not the one in the body. The reference stays
    // valid because map nodes do not move and the lock is held.
    Store& store = m_stores[CorpOf(userId)];
    switch (code) {
    case CMD_LIST_REMINDERS:
        return {CountedList(store.reminders, kCalendarListAt)};
    case CMD_ADD_REMINDER: {
        auto record = platform::ReadRecord<CalendarItemRecord>(body);
        if (!record)
            return {};
        const int32_t result = Result(code);
        // A refused add is echoed with the ID the client sent. A stored one gets the server's ID
        // instead, and the counter moves only then: the first add gets 5001 and the next 5002,
        // even if it goes to another list or enterprise.
        if (result != 0) {
            record->CalendarID = m_nextId++;
            store.reminders.push_back(*record);
        }
        return {Int(result) + platform::RecordBytes(*record)};
    }
    case CMD_MODIFY_REMINDER: {
        // The record sits behind the 8 bytes of mode and row. The offset is capped at the body
        // size because slicing past the end is not allowed; a shorter body gives an empty view.
        const auto changed = platform::ReadRecord<CalendarItemRecord>(QByteArrayView(body).sliced(std::min<qsizetype>(8, body.size())));
        if (!changed)
            return {};
        int32_t result = Result(code);
        auto it = std::find_if(store.reminders.begin(), store.reminders.end(),
                               [&](const CalendarItemRecord& r) { return r.CalendarID == changed->CalendarID; });
        // An unknown ID gives result 0 whatever SetResult says. Otherwise the whole stored record
        // is replaced, not merged field by field.
        if (it == store.reminders.end())
            result = 0;
        else if (result != 0)
            *it = *changed;
        // Taking the first 8 bytes relies on the record having been read from behind them.
        return {Int(result) + body.first(8) + platform::RecordBytes(*changed)};
    }
    case CMD_SET_REMINDER_STATE:
        // The request is acknowledged with 1 and its own body; the stored reminder keeps its
        // status and SetResult is not consulted.
        return {Int(1) + body};
    case CMD_DELETE_REMINDERS:
        // Deletes ignore SetResult; rows are held back through m_kept, whose IDs apply to all
        // three lists.
        return {DeleteReply(Remove(store.reminders, body, m_kept, [](const CalendarItemRecord& r) { return r.CalendarID; }))};

    case CMD_LIST_QUERY_COMMANDS:
        return {CountedList(store.commands, 4)};
    case CMD_ADD_QUERY_COMMAND: {
        const auto record = platform::ReadRecord<QueryCommandRecord>(body);
        if (!record)
            return {};
        const int32_t result = Result(code);
        // The request and the list use different record types, so the fields are carried over one
        // by one. The entry's QueryCount starts at 0.
        auto entry = platform::ZeroRecord<QueryCommandEntry>();
        entry.Status = record->Status;
        // The copy length is the size of the target field, so the request's field must be at least
        // as large.
        std::memcpy(entry.Keyword, record->Keyword, sizeof entry.Keyword);
        std::memcpy(entry.RetMsg, record->RetMsg, sizeof entry.RetMsg);
        std::memcpy(entry.BZ, record->BZ, sizeof entry.BZ);
        // On refusal the entry goes back with QueryID 0.
        if (result != 0) {
            entry.QueryID = m_nextId++;
            store.commands.push_back(entry);
        }
        return {Int(result) + platform::RecordBytes(entry)};
    }
    case CMD_MODIFY_QUERY_COMMAND: {
        const auto changed = platform::ReadRecord<QueryCommandRecord>(QByteArrayView(body).sliced(std::min<qsizetype>(8, body.size())));
        if (!changed)
            return {};
        int32_t result = Result(code);
        auto it = std::find_if(store.commands.begin(), store.commands.end(),
                               [&](const QueryCommandEntry& e) { return e.QueryID == changed->QueryID; });
        if (it == store.commands.end())
            result = 0;
        else if (result != 0) {
            // Fields are updated in place so that the entry's QueryCount survives the change.
            it->Status = changed->Status;
            std::memcpy(it->Keyword, changed->Keyword, sizeof it->Keyword);
            std::memcpy(it->RetMsg, changed->RetMsg, sizeof it->RetMsg);
            std::memcpy(it->BZ, changed->BZ, sizeof it->BZ);
        }
        return {Int(result) + body};
    }
    case CMD_DELETE_QUERY_COMMANDS:
        return {DeleteReply(Remove(store.commands, body, m_kept, [](const QueryCommandEntry& e) { return e.QueryID; }))};

    case CMD_LIST_QUERY_AUTH:
        return {CountedList(store.auth, 4)};
    case CMD_ADD_QUERY_AUTH: {
        const auto record = platform::ReadRecord<QueryFiltRecord>(body);
        if (!record)
            return {};
        // A refused number overrides the result set for this code. Only adds check it; a change to
        // such a number goes through.
        int32_t result = Result(code);
        if (m_refusedMobiles.contains(shell::GetWide(record->Mobile)))
            result = 0;
        auto entry = platform::ZeroRecord<_ANS_QueryFilt_Data>();
        entry.Status = record->Status;
        entry.Type = record->Type;
        std::memcpy(entry.Name, record->Name, sizeof entry.Name);
        std::memcpy(entry.Mobile, record->Mobile, sizeof entry.Mobile);
        std::memcpy(entry.BZ, record->BZ, sizeof entry.BZ);
        if (result != 0) {
            entry.FiltID = m_nextId++;
            store.auth.push_back(entry);
        }
        return {Int(result) + platform::RecordBytes(entry)};
    }
    case CMD_MODIFY_QUERY_AUTH: {
        const auto changed = platform::ReadRecord<QueryFiltRecord>(QByteArrayView(body).sliced(std::min<qsizetype>(8, body.size())));
        if (!changed)
            return {};
        int32_t result = Result(code);
        auto it = std::find_if(store.auth.begin(), store.auth.end(),
                               [&](const _ANS_QueryFilt_Data& e) { return e.FiltID == changed->FiltID; });
        // As with commands, a missing entry forces 0, and a result of 0 leaves the stored entry
        // untouched.
        if (it == store.auth.end())
            result = 0;
        else if (result != 0) {
            it->Status = changed->Status;
            it->Type = changed->Type;
            std::memcpy(it->Name, changed->Name, sizeof it->Name);
            std::memcpy(it->Mobile, changed->Mobile, sizeof it->Mobile);
            std::memcpy(it->BZ, changed->BZ, sizeof it->BZ);
        }
        return {Int(result) + body};
    }
    case CMD_DELETE_QUERY_AUTH:
        return {DeleteReply(Remove(store.auth, body, m_kept, [](const _ANS_QueryFilt_Data& e) { return e.FiltID; }))};
    default:
        return {};
    }
}

void InstallReminderServer(StandIn& server, std::shared_ptr<ReminderServer> reminders)
{
    for (uint32_t code : {CMD_LIST_REMINDERS, CMD_ADD_REMINDER, CMD_MODIFY_REMINDER, CMD_SET_REMINDER_STATE,
                          CMD_DELETE_REMINDERS, CMD_LIST_QUERY_COMMANDS, CMD_ADD_QUERY_COMMAND, CMD_MODIFY_QUERY_COMMAND,
                          CMD_DELETE_QUERY_COMMANDS, CMD_ADD_QUERY_AUTH, CMD_MODIFY_QUERY_AUTH, CMD_DELETE_QUERY_AUTH,
                          CMD_LIST_QUERY_AUTH}) {
        // The lambda holds the shared pointer by value, so the lists live as long as the handlers,
        // and copies `code` because the loop variable is gone when a request arrives.
        server.SetHandler(code, [reminders, code](StandIn&, const Request& request) {
            QList<Reply> replies;
            for (QByteArray& body : reminders->Answer(code, request.head.UserId, request.body))
                replies.append(Reply::Packet(code, std::move(body)));
            return replies;
        });
    }
}

}  // namespace standin
