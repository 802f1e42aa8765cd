/*
 * Answers the call log requests from calls, call types and recordings held in memory.
 * InstallCallLog ties each command to one CallLogDesk method, which reads request fields at fixed
 * byte offsets and builds the reply body. The handlers share one desk, so types saved or calls
 * changed by one request show in the next answer. A single mutex guards the desk's data and
 * settings. Query and Recording may give several bodies, each sent as its own packet.
 */
#include "standin/StandinCallLog.h"

#include "calllog/CallLogRequests.h"
#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <algorithm>
#include <cstring>

namespace standin {

namespace {

using Call = CallLogDesk::Call;

// Copies the SYSTEMTIME out, since a byte offset in a body need not be aligned for it, and drops
// the time of day. The length is not checked here: the caller must have done so.
QDate DateAt(QByteArrayView body, int at)
{
    SYSTEMTIME st{};
    std::memcpy(&st, body.data() + at, sizeof st);
    return platform::FromSystemTime(st).date();
}

// All filters must hold together. The date and text fields are taken straight from the buffer, so
// Query compares the request's length with kQueryBytes before it calls this.
bool Matches(const Call& call, QByteArrayView q)
{
    if (call.CorpID != platform::ReadInt32(q, 0))
        return false;
    // User -1 stands for the whole enterprise.
    const int32_t user = platform::ReadInt32(q, 4);
    if (user != -1 && call.UserID != user)
        return false;
    // 1 keeps calls whose Direction is 0, 2 keeps those with any other Direction; other filter
    // values keep both.
    const int32_t direction = platform::ReadInt32(q, 12);
    if ((direction == 1 && call.Direction != 0) || (direction == 2 && call.Direction == 0))
        return false;
    // 1 keeps unanswered calls, 2 answered ones; any other value does not filter.
    const int32_t state = platform::ReadInt32(q, 16);
    if ((state == 1 && call.Answered != 0) || (state == 2 && call.Answered == 0))
        return false;
    // Compared by day with both ends included: a range from 5 March to 5 March keeps a call at
    // 23:59 that day.
    const QDate day = platform::FromSystemTime(call.CallTime).date();
    if (day < DateAt(q, 20) || day > DateAt(q, 36))
        return false;
    // The type must match exactly, while the key below may occur anywhere in the number, name,
    // company or notes. An empty text switches its filter off.
    const QString type = platform::ReadWide(q.data() + 52, 32);
    if (!type.isEmpty() && PHONEBOX_TEXT(call, CallType) != type)
        return false;
    const QString key = platform::ReadWide(q.data() + 116, 128);
    return key.isEmpty() || PHONEBOX_TEXT(call, Number).contains(key) || PHONEBOX_TEXT(call, ContactName).contains(key)
           || PHONEBOX_TEXT(call, Company).contains(key) || PHONEBOX_TEXT(call, Notes).contains(key);
}

// Builds a zeroed head, the number of records at countAt, then the records back to back. countAt +
// 4 must not exceed headBytes.
QByteArray RecordsReply(int headBytes, int countAt, const std::vector<Call>& calls)
{
    QByteArray body(headBytes, '\0');
    platform::PutInt32(body, countAt, int32_t(calls.size()));
    for (const Call& c : calls)
        body += platform::RecordBytes(c);
    return body;
}

}  // namespace

Call CallLogDesk::MakeCall(int32_t recordId, int32_t corpId, int32_t userId, const QString& loginName)
{
    auto call = platform::ZeroRecord<Call>();
    call.RecordID = recordId;
    call.CorpID = corpId;
    call.UserID = userId;
    PRAVLEN_SET_WIDE(call, Call, LoginName, loginName);
    return call;
}

void CallLogDesk::AddCall(const Call& call)
{
    std::lock_guard lock(m_lock);
    m_calls.push_back(call);
}

void CallLogDesk::PutCall(QByteArrayView record)
{
    // Parsed before the lock is taken; a record that cannot be read is dropped and the list stays
    // as it was.
    const auto call = phonebox::ReadCallLog(record);
    if (!call)
        return;
    std::lock_guard lock(m_lock);
    for (Call& kept : m_calls)
        if (kept.RecordID == call->RecordID) {
            // Overwritten in place, so the call keeps its position in later answers.
            kept = *call;
            return;
        }
    m_calls.push_back(*call);
}

// Hands out a copy, so the caller can walk it without the lock while requests change the list.
std::vector<Call> CallLogDesk::Calls() const
{
    std::lock_guard lock(m_lock);
    return m_calls;
}

// A second recording for the same id replaces the first. Empty bytes are answered by Recording as
// if there were none.
void CallLogDesk::SetRecording(int32_t recordId, QByteArray bytes)
{
    std::lock_guard lock(m_lock);
    m_recordings.insert(recordId, std::move(bytes));
}

void CallLogDesk::SetCallTypes(const QStringList& names)
{
    std::lock_guard lock(m_lock);
    m_types = names;
}

QStringList CallLogDesk::CallTypes() const
{
    std::lock_guard lock(m_lock);
    return m_types;
}

void CallLogDesk::SetRecordsPerReply(int n)
{
    std::lock_guard lock(m_lock);
    // At least 1, because with 0 the loop in Query would never move on.
    m_perReply = std::max(1, n);
}

void CallLogDesk::SetPieceBytes(int n)
{
    std::lock_guard lock(m_lock);
    // At least 1 for the same reason: Recording steps through the bytes by this amount.
    m_pieceBytes = std::max(1, n);
}

QList<QByteArray> CallLogDesk::Query(QByteArrayView request) const
{
    std::lock_guard lock(m_lock);
    // Too short a request gives no bodies at all, and so no packet, unlike a search that finds
    // nothing.
    if (request.size() < calllog::kQueryBytes)
        return {};
    std::vector<Call> found;
    for (const Call& call : m_calls)
        if (Matches(call, request))
            found.push_back(call);
    // An empty answer is one reply without records.
    QList<QByteArray> replies;
    // With 450 calls found and 200 per reply the bodies hold 200, 200 and 50. Each carries its own
    // count at +20, not the total.
    size_t at = 0;
    do {
        const size_t end = std::min(found.size(), at + size_t(m_perReply));
        replies << RecordsReply(calllog::kQueryReplyRecordsAt, 20,
                                std::vector<Call>(found.begin() + qsizetype(at), found.begin() + qsizetype(end)));
        at = end;
    } while (at < found.size());
    return replies;
}

QByteArray CallLogDesk::TypeList() const
{
    std::lock_guard lock(m_lock);
    QByteArray body(calllog::kCallTypesReplyEntriesAt, '\0');
    platform::PutInt32(body, 8, int32_t(m_types.size()));
    int position = 0;
    for (const QString& name : m_types) {
        auto entry = platform::ZeroRecord<phonebox::_ANS_UBox_GetTypeData>();
        PRAVLEN_SET_WIDE(entry, phonebox::_ANS_UBox_GetTypeData, Name, name);
        // Positions run from 0 in list order.
        entry.Position = position++;
        body += platform::RecordBytes(entry);
    }
    return body;
}

// The request's names replace the whole list, so a type left out of it is gone. The reply gives
// the new count at +8.
QByteArray CallLogDesk::SaveTypes(QByteArrayView request)
{
    std::lock_guard lock(m_lock);
    const auto entries = calllog::ReadCallTypesReply(request);
    m_types.clear();
    for (const auto& entry : entries)
        m_types << calllog::CallTypeName(entry);
    QByteArray body(12, '\0');
    platform::PutInt32(body, 8, int32_t(m_types.size()));
    return body;
}

QByteArray CallLogDesk::Modify(QByteArrayView request)
{
    std::lock_guard lock(m_lock);
    QByteArray body(20 + int(sizeof(Call)), '\0');
    // The result stays -1 until the call is found; a short request or an unknown id is answered
    // with it.
    platform::PutInt32(body, 0, -1);
    if (request.size() < calllog::kModifyBytes)
        return body;
    Call edited{};
    std::memcpy(&edited, request.data() + 12, sizeof edited);
    platform::PutInt32(body, 4, platform::ReadInt32(request, 8));
    for (Call& call : m_calls) {
        if (call.RecordID != edited.RecordID)
            continue;
        // Only the type and the notes are taken from the request. The reply returns the record as
        // kept, so other edited fields come back with their old values.
        std::memcpy(call.CallType, edited.CallType, sizeof call.CallType);
        std::memcpy(call.Notes, edited.Notes, sizeof call.Notes);
        platform::PutInt32(body, 0, 0);
        std::memcpy(body.data() + 20, &call, sizeof call);
        break;
    }
    return body;
}

QByteArray CallLogDesk::Delete(QByteArrayView request)
{
    std::lock_guard lock(m_lock);
    const auto entries = calllog::ReadDeleteReply(request);
    std::vector<calllog::DeleteEntry> done;
    for (const auto& entry : entries) {
        const auto before = m_calls.size();
        std::erase_if(m_calls, [&](const Call& c) { return c.RecordID == entry.recordId; });
        // An id that removed nothing is reported as 0 beside its row. With only call 7 kept,
        // deleting 7 in row 0 and 9 in row 1 answers 7 and 0; an id listed twice gets 0 the second
        // time.
        done.push_back({m_calls.size() < before ? entry.recordId : 0, entry.row});
    }
    return calllog::MakeDeleteRequest(done);
}

QByteArray CallLogDesk::ContactLog(QByteArrayView request) const
{
    std::lock_guard lock(m_lock);
    // 208 is where the echoed text ends: 16 + 96 * 2. The reply puts its record count right behind
    // it.
    if (request.size() < 208)
        return {};
    std::vector<Call> found;
    for (const Call& call : m_calls)
        if (call.CorpID == platform::ReadInt32(request, 0) && call.BookKind == platform::ReadInt32(request, 8) && call.ContactID == platform::ReadInt32(request, 12))
            found.push_back(call);
    QByteArray body = RecordsReply(calllog::kContactLogRecordsAt, 208, found);
    std::memcpy(body.data() + 16, request.data() + 16, 96 * 2);
    return body;
}

QList<QByteArray> CallLogDesk::Recording(QByteArrayView request) const
{
    std::lock_guard lock(m_lock);
    const int32_t id = platform::ReadInt32(request, 8);
    QByteArray head(calllog::kRecordingPieceAt, '\0');
    platform::PutInt32(head, 12, id);
    const auto found = m_recordings.constFind(id);
    if (request.size() < calllog::kRecordingRequestBytes || found == m_recordings.constEnd() || found->isEmpty())
        return {head};   // result 0: nothing to send
    const QByteArray& bytes = *found;
    QList<QByteArray> pieces;
    // A recording of 50000 bytes in pieces of 20480 gives 20480, 20480 and 9040. Each piece
    // repeats the total at +16, and +20 runs up through 20480, 40960 and 50000, so the last piece
    // is the one where both agree.
    for (qsizetype at = 0; at < bytes.size(); at += m_pieceBytes) {
        const QByteArray piece = bytes.mid(at, m_pieceBytes);
        QByteArray body = head;
        platform::PutInt32(body, 0, 1);
        platform::PutInt32(body, 16, int32_t(bytes.size()));
        platform::PutInt32(body, 20, int32_t(at + piece.size()));
        platform::PutInt32(body, 24, int32_t(piece.size()));
        pieces << body + piece;
    }
    return pieces;
}

void InstallCallLog(StandIn& server, std::shared_ptr<CallLogDesk> desk)
{
    // One packet per body, in order; an empty list sends nothing.
    auto packets = [](uint32_t code, const QList<QByteArray>& bodies) {
        QList<Reply> replies;
        for (const QByteArray& body : bodies)
            replies << Reply::Packet(code, body);
        return replies;
    };
    server.SetHandler(CMD_QUERY_CALL_LOG, [desk, packets](StandIn&, const Request& r) {
        return packets(CMD_QUERY_CALL_LOG, desk->Query(r.body));
    });
    server.SetHandler(CMD_LIST_CALL_TYPES, [desk](StandIn&, const Request&) {
        return QList<Reply>{Reply::Packet(CMD_LIST_CALL_TYPES, desk->TypeList())};
    });
    server.SetHandler(CMD_EDIT_CALL_TYPES, [desk](StandIn&, const Request&) {
        return QList<Reply>{Reply::Packet(CMD_EDIT_CALL_TYPES, desk->TypeList())};
    });
    server.SetHandler(CMD_SAVE_CALL_TYPES, [desk](StandIn&, const Request& r) {
        return QList<Reply>{Reply::Packet(CMD_SAVE_CALL_TYPES, desk->SaveTypes(r.body))};
    });
    server.SetHandler(CMD_MODIFY_CALL, [desk](StandIn&, const Request& r) {
        return QList<Reply>{Reply::Packet(CMD_MODIFY_CALL, desk->Modify(r.body))};
    });
    server.SetHandler(CMD_DELETE_CALLS, [desk](StandIn&, const Request& r) {
        return QList<Reply>{Reply::Packet(CMD_DELETE_CALLS, desk->Delete(r.body))};
    });
    server.SetHandler(CMD_CONTACT_CALL_LOG, [desk](StandIn&, const Request& r) {
        const QByteArray body = desk->ContactLog(r.body);
        return body.isEmpty() ? QList<Reply>{} : QList<Reply>{Reply::Packet(CMD_CONTACT_CALL_LOG, body)};
    });
    server.SetHandler(CMD_GET_RECORDING, [desk, packets](StandIn&, const Request& r) {
        return packets(CMD_GET_RECORDING, desk->Recording(r.body));
    });
}

}  // namespace standin
