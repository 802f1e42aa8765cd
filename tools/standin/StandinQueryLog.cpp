/*
 * Answers the query-log and channel-binding commands from two in-memory desks, each guarding its
 * state with its own lock. Records given to QueryLogDesk are handed out once, and their SendIDs
 * then count as known. Status queries that contain such an id are answered here, while others go
 * to the handler that was registered before, so InstallQueryLog must run after that handler is
 * set. ChannelBindingDesk keeps one list of bindings per enterprise, which the four binding
 * commands read and change.
 */
#include "standin/StandinQueryLog.h"

#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"
#include "sms/sendlog/SendLogRecords.h"
#include "standin/StandIn.h"

#include <algorithm>
#include <cstring>

namespace standin {
namespace {

}  // namespace

void QueryLogDesk::AddRecords(int32_t corpId, std::vector<querylog::QueryLogRecord> records)
{
    std::lock_guard lock(m_lock);
    auto& pending = m_pending[corpId];
    // Adds to what is still waiting, so several calls before a request end up in one reply.
    pending.insert(pending.end(), records.begin(), records.end());
}

void QueryLogDesk::SetRawReply(int32_t corpId, QByteArray body)
{
    std::lock_guard lock(m_lock);
    m_raw[corpId] = std::move(body);
}

void QueryLogDesk::SetStatus(int32_t sendId, int32_t status)
{
    std::lock_guard lock(m_lock);
    m_status[sendId] = status;
}

QByteArray QueryLogDesk::AnswerNewRecords(const QByteArray& body)
{
    const int32_t corpId = platform::ReadInt32(body, 0);
    std::lock_guard lock(m_lock);
    // A raw reply takes precedence and is used once; records that are waiting stay for the next
    // request.
    if (auto raw = m_raw.find(corpId); raw != m_raw.end()) {
        QByteArray reply = raw->second;
        m_raw.erase(raw);
        return reply;
    }
    std::vector<querylog::QueryLogRecord> records;
    // The swap leaves the waiting list empty, so no record is delivered twice. With nothing
    // waiting the reply has no records.
    records.swap(m_pending[corpId]);
    for (const querylog::QueryLogRecord& r : records)
        m_known.insert(r.SendID);
    return querylog::MakeNewRecordsReply(records);
}

// One known SendID is enough to claim the whole request. An id counts as known once its record was
// handed out or a status was set for it.
bool QueryLogDesk::Knows(const QByteArray& body)
{
    std::lock_guard lock(m_lock);
    // Entries of 44 bytes follow an 8-byte head with their count at 4. The walk ends at the count
    // or at the last whole entry: two entries sit at 8 and 52 and need 96 bytes.
    for (qsizetype at = 8; at + 44 <= body.size() && (at - 8) / 44 < platform::ReadInt32(body, 4); at += 44)
        if (m_known.contains(platform::ReadInt32(body, at)) || m_status.contains(platform::ReadInt32(body, at)))
            return true;
    return false;
}

QByteArray QueryLogDesk::AnswerStatus(const QByteArray& body)
{
    // A negative count is treated as no entries; the loop also stops where the body ends, whatever
    // the count says.
    const int32_t n = std::max(0, platform::ReadInt32(body, 4));
    std::vector<sendlog::StatusNews> news;
    std::lock_guard lock(m_lock);
    for (int32_t i = 0; i < n && 8 + 44 * qsizetype(i + 1) <= body.size(); ++i) {
        const qsizetype at = 8 + 44 * qsizetype(i);
        sendlog::StatusNews item;
        item.sendId = platform::ReadInt32(body, at);
        item.row = platform::ReadInt32(body, at + 4);
        // Ids without a set status are still answered, with -1.
        item.status = m_status.value(item.sendId, -1);
        news.push_back(item);
    }
    return sendlog::MakeStatusReply(news);
}

channels::_ANS_TDSet_Data ChannelBindingDesk::Binding(int32_t id, const QString& mobile, const QString& tag,
                                                      const QString& allNetwork, int32_t status, const QString& remark)
{
    using channels::_ANS_TDSet_Data;
    // Starts from a zeroed record, so fields not set below, such as CorpID, are 0.
    auto b = platform::ZeroRecord<_ANS_TDSet_Data>();
    b.BindID = id;
    b.Status = status;
    PRAVLEN_SET_WIDE(b, _ANS_TDSet_Data, Mobile, mobile);
    PRAVLEN_SET_WIDE(b, _ANS_TDSet_Data, Tag, tag);
    PRAVLEN_SET_WIDE(b, _ANS_TDSet_Data, AllNetwork, allNetwork);
    PRAVLEN_SET_WIDE(b, _ANS_TDSet_Data, Remark, remark);
    return b;
}

void ChannelBindingDesk::SetBindings(int32_t corpId, std::vector<channels::_ANS_TDSet_Data> bindings)
{
    std::lock_guard lock(m_lock);
    m_bindings[corpId] = std::move(bindings);
}

std::vector<channels::_ANS_TDSet_Data> ChannelBindingDesk::Bindings(int32_t corpId)
{
    std::lock_guard lock(m_lock);
    // Returns a copy made under the lock, so the caller can read it while the server goes on
    // changing the list.
    return m_bindings[corpId];
}

QByteArray ChannelBindingDesk::Answer(uint32_t code, const QByteArray& body)
{
    using channels::_ANS_TDSet_Data;
    std::lock_guard lock(m_lock);
    switch (code) {
    case CMD_LIST_CHANNEL_BINDINGS:
        return channels::MakeListReply(m_bindings[platform::ReadInt32(body, 0)]);
    case CMD_ADD_CHANNEL_BINDINGS:
    case CMD_MODIFY_CHANNEL_BINDING: {
        _ANS_TDSet_Data tpl = platform::ZeroRecord<_ANS_TDSet_Data>();
        // Copies no more than the body holds and leaves the rest of the template zero. The clamp
        // keeps a body under 4 bytes from turning a negative length into a huge size_t.
        std::memcpy(&tpl, body.constData() + 4, std::min<size_t>(sizeof tpl, size_t(std::max<qsizetype>(0, body.size() - 4))));
        const int32_t count = platform::ReadInt32(body, 744);
        // A scripted refusal: the template goes back with result 0 and no list is touched.
        if (m_result == 0)
            return channels::MakeChangeReply(0, tpl, count);
        auto& list = m_bindings[tpl.CorpID];
        if (code == CMD_ADD_CHANNEL_BINDINGS) {
            const auto numbers = channels::ReadAddNumbers(body);
            _ANS_TDSet_Data added = tpl;
            // Without number entries, a count of 1 means that the template's own Mobile is the
            // number to add.
            if (numbers.empty() && count == 1) {
                added.BindID = m_nextId++;
                list.push_back(added);
            }
            for (const channels::_ANS_TDSet_InsData& n : numbers) {
                // Each number starts again from the template, so the new bindings differ only in
                // BindID and Mobile. The reply below carries the last one added.
                added = tpl;
                added.BindID = m_nextId++;
                std::memcpy(added.Mobile, n.Mobile, sizeof n.Mobile);
                list.push_back(added);
            }
            return channels::MakeChangeReply(1, added, count);
        }
        const auto rows = channels::ReadModifyEntries(body);
        _ANS_TDSet_Data changed = tpl;
        for (const channels::RowRef& ref : rows) {
            for (_ANS_TDSet_Data& b : list) {
                if (b.BindID != ref.bindId)
                    continue;
                b.Status = tpl.Status;
                std::memcpy(b.Tag, tpl.Tag, sizeof b.Tag);
                std::memcpy(b.AllNetwork, tpl.AllNetwork, sizeof b.AllNetwork);
                // Mobile and Remark belong to a single binding. When several rows are changed at
                // once they keep their own, and only the status, tag and network setting are
                // shared out.
                if (rows.size() == 1) {
                    std::memcpy(b.Mobile, tpl.Mobile, sizeof b.Mobile);
                    std::memcpy(b.Remark, tpl.Remark, sizeof b.Remark);
                }
                changed = b;
                // Row is taken from the request, not from the stored binding. With several rows
                // the reply carries the last one changed; if none matches, it carries the
                // template.
                changed.Row = tpl.Row;
            }
        }
        return channels::MakeChangeReply(1, changed, count);
    }
    case CMD_DELETE_CHANNEL_BINDINGS: {
        auto& list = m_bindings[platform::ReadInt32(body, 0)];
        std::vector<channels::RowRef> removed;
        for (const channels::RowRef& ref : channels::ReadDeleteEntries(body)) {
            const auto it = std::find_if(list.begin(), list.end(),
                                         [&](const _ANS_TDSet_Data& b) { return b.BindID == ref.bindId; });
            // Ids that are not in the list are left out of the reply, which names only the
            // bindings really removed.
            if (it == list.end())
                continue;
            list.erase(it);
            removed.push_back(ref);
        }
        return channels::MakeDeleteRequest(0, removed);
    }
    default:
        return {};
    }
}

void InstallQueryLog(StandIn& server, std::shared_ptr<QueryLogDesk> desk)
{
    server.SetHandler(CMD_LIST_QUERY_LOG, [desk](StandIn&, const Request& request) {
        return QList<Reply>{Reply::Packet(CMD_LIST_QUERY_LOG, desk->AnswerNewRecords(request.body))};
    });
    // States of other SendIDs stay with the handler that answered 51 before (the send log's).
    Handler before = server.HandlerFor(CMD_QUERY_SEND_STATUS);
    server.SetHandler(CMD_QUERY_SEND_STATUS, [desk, before](StandIn& s, const Request& request) {
        // When no handler was registered before, the desk answers each status query itself,
        // unknown ids included.
        if (before && !desk->Knows(request.body))
            return before(s, request);
        return QList<Reply>{Reply::Packet(CMD_QUERY_SEND_STATUS, desk->AnswerStatus(request.body))};
    });
}

void InstallChannelBindings(StandIn& server, std::shared_ptr<ChannelBindingDesk> desk)
{
    for (uint32_t code : {CMD_LIST_CHANNEL_BINDINGS, CMD_ADD_CHANNEL_BINDINGS, CMD_MODIFY_CHANNEL_BINDING,
                          CMD_DELETE_CHANNEL_BINDINGS}) {
        // The code is captured by value, as each handler needs its own after the loop has moved
        // on.
        server.SetHandler(code, [desk, code](StandIn&, const Request& request) {
            return QList<Reply>{Reply::Packet(code, desk->Answer(code, request.body))};
        });
    }
}

}  // namespace standin
