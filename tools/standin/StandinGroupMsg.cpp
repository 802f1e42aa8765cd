/*
 * Plays the server side of group messaging from an in-memory desk. Tests fill the desk with
 * groups, task states, numbers and queued messages; the handlers read a request body at fixed
 * offsets, look up or change the desk and build the reply from it. Groups and queued messages are
 * keyed by enterprise id and user id together, tasks by task id alone. The desk's mutex is not
 * recursive, so a handler that holds it works on the desk's members directly, while one that calls
 * the desk's methods leaves the locking to them.
 */
#include "standin/StandinGroupMsg.h"

#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <cstring>

namespace standin {

namespace {

// The bounds check comes first because sliced() requires an offset between 0 and the size. An
// offset equal to the size passes and hands ReadRecord an empty view.
template <typename T>
std::optional<T> RecordAt(const QByteArray& body, qsizetype offset)
{
    if (offset < 0 || offset > body.size())
        return std::nullopt;
    return platform::ReadRecord<T>(QByteArrayView(body).sliced(offset));
}

// Stops at the first entry that cannot be read, so the result may be shorter than `count`. Callers
// therefore store the size of the result as the member count, not the number the request claims. A
// count of 0 or less gives an empty list.
std::vector<WLMemberEntry> MembersAt(const QByteArray& body, qsizetype offset, int32_t count)
{
    std::vector<WLMemberEntry> members;
    for (int32_t i = 0; i < count; ++i) {
        const auto m = RecordAt<WLMemberEntry>(body, offset + qsizetype(sizeof(WLMemberEntry)) * i);
        if (!m)
            break;
        members.push_back(*m);
    }
    return members;
}

// Wraps a body as the only reply; handlers return an empty list instead when they send nothing.
QList<Reply> One(uint32_t code, QByteArray body)
{
    return {Reply::Packet(code, std::move(body))};
}

}  // namespace

int32_t GroupMsgDesk::AddGroup(int32_t corpId, int32_t userId, _ANS_WLBox_Group_SeeData record,
                               std::vector<WLMemberEntry> members)
{
    std::lock_guard guard(lock);
    // Only an id of 0 is replaced: the first such group gets 500, the next 501. A given id is kept
    // and leaves the counter where it is.
    if (record.Rtx_GroupID == 0)
        record.Rtx_GroupID = nextGroupId++;
    record.CorpID = corpId;
    record.UserID = userId;
    // A count set by the caller is kept, so a record may claim members without listing them. The
    // size has to be read before `members` is moved from below.
    if (record.MemberCount == 0)
        record.MemberCount = int32_t(members.size());
    groups[{corpId, userId}].push_back({record, std::move(members)});
    return record.Rtx_GroupID;
}

// Returns a copy, so the caller can go through it without the lock. An unknown account gives an
// empty list and, through find(), adds no entry.
std::vector<GroupMsgDesk::Group> GroupMsgDesk::Groups(int32_t corpId, int32_t userId) const
{
    std::lock_guard guard(lock);
    const auto it = groups.find({corpId, userId});
    return it == groups.end() ? std::vector<Group>{} : it->second;
}

// The row stays in force for later modify requests until it is set again; nullopt returns to the
// row of the request.
void GroupMsgDesk::SetModifyReplyRow(std::optional<int32_t> row)
{
    std::lock_guard guard(lock);
    modifyRow = row;
}

// Empty both for an unknown task and for one that has received no picture bytes.
QByteArray GroupMsgDesk::Picture(int32_t taskId) const
{
    std::lock_guard guard(lock);
    const auto it = tasks.find(taskId);
    return it == tasks.end() ? QByteArray() : it->second.picture;
}

bool GroupMsgDesk::PictureComplete(int32_t taskId) const
{
    std::lock_guard guard(lock);
    const auto it = tasks.find(taskId);
    return it != tasks.end() && it->second.complete;
}

// Holds for one send, whose handler clears it. A second call before that send replaces the text.
void GroupMsgDesk::RefuseNextSend(const QString& error)
{
    std::lock_guard guard(lock);
    refusal = error;
}

// Only the replies stop: chunks are still appended and the last one still completes the picture.
void GroupMsgDesk::SetChunksSilent(bool on)
{
    std::lock_guard guard(lock);
    chunksSilent = on;
}

void GroupMsgDesk::SetTaskState(int32_t taskId, int32_t state, int32_t mobileAll, int32_t mobileSent)
{
    std::lock_guard guard(lock);
    // Creates the task when the id is unknown, so a state can be set for an id no send has given
    // out.
    Task& t = tasks[taskId];
    t.state = state;
    t.mobileAll = mobileAll;
    t.mobileSent = mobileSent;
}

void GroupMsgDesk::SetTaskNumbers(int32_t taskId, int32_t kind, std::vector<std::pair<QString, QString>> entries,
                                  int perPart)
{
    std::lock_guard guard(lock);
    Task& t = tasks[taskId];
    // Kind 0 uses the first list and all other values the second; the handler that sends the
    // numbers picks the list by the same test.
    t.numbers[kind == 0 ? 0 : 1] = std::move(entries);
    // At least 1, because the handler divides by it. Both kinds of a task share this value, so the
    // last call decides for both.
    t.perPart = std::max(perPart, 1);
}

void GroupMsgDesk::QueueMessage(int32_t corpId, int32_t userId, const groupmsg::IncomingMessage& message)
{
    std::lock_guard guard(lock);
    queued[{corpId, userId}].push_back(message);
}

int GroupMsgDesk::Fetches() const
{
    std::lock_guard guard(lock);
    return fetches;
}

void InstallGroupMsg(StandIn& server, std::shared_ptr<GroupMsgDesk> desk)
{
    server.SetHandler(CMD_LIST_CHAT_GROUPS, [desk](StandIn&, const Request& r) -> QList<Reply> {
        // The head is four 32-bit fields, 4 * 4 = 16 bytes; a shorter body gets no reply.
        if (r.body.size() < 16)
            return {};
        const int32_t corp = platform::ReadInt32(r.body, 0), user = platform::ReadInt32(r.body, 4), id = platform::ReadInt32(r.body, 8), row = platform::ReadInt32(r.body, 12);
        std::lock_guard guard(desk->lock);
        // A reference into the map, valid to use only while the lock is held. An unknown account
        // gets an empty entry here and so an empty list as its answer.
        const std::vector<GroupMsgDesk::Group>& list = desk->groups[{corp, user}];
        std::vector<_ANS_WLBox_Group_SeeData> records;
        // A positive id asks for one group together with its members; otherwise all groups are
        // listed without members.
        if (id > 0) {
            for (const auto& g : list) {
                if (g.record.Rtx_GroupID == id)
                    return One(CMD_LIST_CHAT_GROUPS, groupmsg::MakeListReply(id, row, {g.record}, g.members));
            }
            // An id not found is still answered, with the id and row of the request but no record.
            return One(CMD_LIST_CHAT_GROUPS, groupmsg::MakeListReply(id, row, {}, {}));
        }
        for (const auto& g : list)
            records.push_back(g.record);
        return One(CMD_LIST_CHAT_GROUPS, groupmsg::MakeListReply(0, 0, records, {}));
    });
    server.SetHandler(CMD_ADD_CHAT_GROUP, [desk](StandIn&, const Request& r) -> QList<Reply> {
        // The record follows three 32-bit fields. RecordAt fails when the body is shorter than 12
        // bytes, so the reads of those fields below stay inside it.
        auto record = RecordAt<_ANS_WLBox_Group_SeeData>(r.body, 12);
        if (!record)
            return {};
        const int32_t corp = platform::ReadInt32(r.body, 0), user = platform::ReadInt32(r.body, 4), m = platform::ReadInt32(r.body, 8);
        std::vector<WLMemberEntry> members = MembersAt(r.body, groupmsg::kAddHeadBytes, m);
        record->State = 1;
        record->MemberCount = int32_t(members.size());
        // AddGroup and Groups each take the lock, so it must not be held here. The record is read
        // back from the desk because AddGroup fills in the id on its own copy.
        desk->AddGroup(corp, user, *record, std::move(members));
        const std::vector<GroupMsgDesk::Group> all = desk->Groups(corp, user);
        return One(CMD_ADD_CHAT_GROUP, groupmsg::MakeAddReply(1, all.back().record, {}));
    });
    server.SetHandler(CMD_DELETE_CHAT_GROUP, [desk](StandIn&, const Request& r) -> QList<Reply> {
        const int32_t corp = platform::ReadInt32(r.body, 0), user = platform::ReadInt32(r.body, 4), n = platform::ReadInt32(r.body, 8);
        std::lock_guard guard(desk->lock);
        auto& list = desk->groups[{corp, user}];
        for (int32_t i = 0; i < n; ++i) {
            // The id sits 4 bytes into each entry. An id the account does not have removes
            // nothing, and the reply is the same 16 zero bytes either way.
            const int32_t id = platform::ReadInt32(r.body, groupmsg::kDeleteHeadBytes + groupmsg::kDeleteEntryBytes * i + 4);
            std::erase_if(list, [id](const GroupMsgDesk::Group& g) { return g.record.Rtx_GroupID == id; });
        }
        return One(CMD_DELETE_CHAT_GROUP, QByteArray(16, '\0'));
    });
    server.SetHandler(CMD_MODIFY_CHAT_GROUP, [desk](StandIn&, const Request& r) -> QList<Reply> {
        const auto record = RecordAt<_ANS_WLBox_Group_SeeData>(r.body, 24);
        if (!record)
            return {};
        const int32_t corp = platform::ReadInt32(r.body, 0), user = platform::ReadInt32(r.body, 4), row = platform::ReadInt32(r.body, 8);
        const bool withMembers = platform::ReadInt32(r.body, 12) != 0;
        const int32_t m = platform::ReadInt32(r.body, 16), op = platform::ReadInt32(r.body, 20);
        std::lock_guard guard(desk->lock);
        // Starts as the record of the request, so the reply still carries a record when no group
        // has that id.
        _ANS_WLBox_Group_SeeData now = *record;
        for (auto& g : desk->groups[{corp, user}]) {
            if (g.record.Rtx_GroupID != record->Rtx_GroupID)
                continue;
            // Only operation 0 changes the remark and members; for other operations the group
            // found just gets State 1.
            if (op == 0) {
                std::memcpy(g.record.Remark, record->Remark, sizeof g.record.Remark);
                // The member list is replaced, not merged: with the flag set and a count of 0 the
                // group ends up empty.
                if (withMembers) {
                    g.members = MembersAt(r.body, groupmsg::kModifyHeadBytes, m);
                    g.record.MemberCount = int32_t(g.members.size());
                }
            }
            g.record.State = 1;
            now = g.record;
        }
        const int32_t answerRow = desk->modifyRow.value_or(row);
        return One(CMD_MODIFY_CHAT_GROUP, groupmsg::MakeModifyReply(1, answerRow, now, {}));
    });
    server.SetHandler(CMD_SEND_CHAT_MESSAGE, [desk](StandIn&, const Request& r) -> QList<Reply> {
        auto record = RecordAt<WLMessageRecord>(r.body, 8);
        if (!record)
            return {};
        std::lock_guard guard(desk->lock);
        // Checked before a task id is drawn, so a refused send uses up no id and creates no task.
        // The exchange clears the refusal, letting the following send through.
        if (desk->refusal) {
            const QString error = *std::exchange(desk->refusal, std::nullopt);
            return One(CMD_SEND_CHAT_MESSAGE, groupmsg::MakeSendReply(0, *record, error));
        }
        // Ids start at 9000 and rise by one per accepted send. The id is written into the record
        // because the reply returns that record to the client.
        record->Rtx_GroupTaskID = desk->nextTaskId++;
        GroupMsgDesk::Task& t = desk->tasks[record->Rtx_GroupTaskID];
        // A task prepared for this id with SetTaskState or SetTaskNumbers is kept, but its
        // mobileAll is overwritten from the message.
        t.mobileAll = record->MobileAll;
        // The first piece of a picture travels in the send request itself; chunk requests append
        // the rest. A picture that fits whole is complete right here.
        if (record->MsgDataType == 1) {
            t.picture = r.body.mid(groupmsg::kSendHeadBytes, record->ChunkBytes);
            t.pictureSize = record->TotalBytes;
            t.complete = record->Complete != 0;
        }
        return One(CMD_SEND_CHAT_MESSAGE, groupmsg::MakeSendReply(1, *record, {}));
    });
    server.SetHandler(CMD_UPLOAD_CHAT_IMAGE, [desk](StandIn&, const Request& r) -> QList<Reply> {
        const auto head = RecordAt<WLImageChunk>(r.body, 0);
        if (!head)
            return {};
        std::lock_guard guard(desk->lock);
        // Uses find() so that a chunk for an unknown task creates none; it is answered with task
        // id 0.
        const auto it = desk->tasks.find(head->TaskID);
        if (it == desk->tasks.end())
            return One(CMD_UPLOAD_CHAT_IMAGE, groupmsg::MakeChunkReply(0, head->LastChunk));
        // Chunks are appended in the order they arrive.
        it->second.picture += r.body.mid(groupmsg::kChunkHeadBytes, head->ChunkLength);
        if (head->LastChunk)
            it->second.complete = true;
        // Tested after the chunk is stored, so silence affects the reply and not the picture.
        if (desk->chunksSilent)
            return {};
        return One(CMD_UPLOAD_CHAT_IMAGE, groupmsg::MakeChunkReply(head->TaskID, head->LastChunk));
    });
    server.SetHandler(CMD_QUERY_CHAT_TASKS, [desk](StandIn&, const Request& r) -> QList<Reply> {
        const int32_t n = platform::ReadInt32(r.body, 8);
        std::vector<groupmsg::TaskStatus> answers;
        std::lock_guard guard(desk->lock);
        // Ends at the last entry that lies wholly inside the body, even if the count claims more.
        for (int32_t i = 0; i < n && groupmsg::kQueryHeadBytes + groupmsg::kQueryEntryBytes * (i + 1) <= r.body.size(); ++i) {
            const qsizetype at = groupmsg::kQueryHeadBytes + groupmsg::kQueryEntryBytes * qsizetype(i);
            const int32_t task = platform::ReadInt32(r.body, at), row = platform::ReadInt32(r.body, at + 4);
            const auto it = desk->tasks.find(task);
            // An unknown task gets state -1 and zero counts, so each entry read has its answer
            // with the same task and row.
            if (it == desk->tasks.end())
                answers.push_back({task, row, -1, 0, 0});
            else
                answers.push_back({task, row, it->second.state, it->second.mobileAll, it->second.mobileSent});
        }
        return One(CMD_QUERY_CHAT_TASKS, groupmsg::MakeQueryReply(answers));
    });
    server.SetHandler(CMD_GET_CHAT_TASK_NUMBERS, [desk](StandIn&, const Request& r) -> QList<Reply> {
        const int32_t task = platform::ReadInt32(r.body, 12), kind = platform::ReadInt32(r.body, 16);
        std::lock_guard guard(desk->lock);
        const GroupMsgDesk::Task& t = desk->tasks[task];
        const auto& numbers = t.numbers[kind == 0 ? 0 : 1];
        // Rounds up: 120 numbers at 50 per part give (120 + 49) / 50 = 3 parts. No numbers give 49
        // / 50 = 0, raised to 1 so that the client still gets one, empty, part.
        const int parts = std::max<int>(1, int((numbers.size() + size_t(t.perPart) - 1) / size_t(t.perPart)));
        QList<Reply> replies;
        for (int p = 0; p < parts; ++p) {
            // With 120 numbers at 50 per part, the third part (p = 2) runs from 100 to min(120,
            // 150) = 120. Parts are numbered from 1 in the reply.
            const size_t from = size_t(p) * size_t(t.perPart), to = std::min(numbers.size(), from + size_t(t.perPart));
            std::vector<std::pair<QString, QString>> slice(numbers.begin() + qsizetype(std::min(from, numbers.size())),
                                                           numbers.begin() + qsizetype(to));
            replies.push_back(Reply::Packet(CMD_GET_CHAT_TASK_NUMBERS, groupmsg::MakeNumbersReply(p + 1, parts, slice)));
        }
        return replies;
    });
    server.SetHandler(CMD_REPLY_2113, [desk](StandIn&, const Request& r) -> QList<Reply> {
        const int32_t corp = platform::ReadInt32(r.body, 0), user = platform::ReadInt32(r.body, 4);
        std::lock_guard guard(desk->lock);
        // Counts fetches that find nothing queued as well.
        ++desk->fetches;
        // Leaves an empty queue behind, so a message is handed out once.
        std::vector<groupmsg::IncomingMessage> messages = std::exchange(desk->queued[{corp, user}], {});
        return One(CMD_REPLY_2113, groupmsg::MakeFetchReply(messages));
    });
    // Member upload: batches add (1) or remove (2) numbers of a group; the empty end batch is
    // answered with +28 set, every other batch with +28 zero.
    server.SetHandler(CMD_EDIT_CHAT_MEMBERS, [desk](StandIn&, const Request& r) -> QList<Reply> {
        if (r.body.size() < 92)
            return {};
        const int32_t corp = platform::ReadInt32(r.body, 0), user = platform::ReadInt32(r.body, 4), id = platform::ReadInt32(r.body, 8);
        const int32_t count = platform::ReadInt32(r.body, 16), operation = platform::ReadInt32(r.body, 20), end = platform::ReadInt32(r.body, 24);
        // A batch whose entries are cut short is dropped whole and gets no reply, so it never
        // changes a group halfway.
        if (count < 0 || r.body.size() < 92 + qsizetype(count) * qsizetype(sizeof(WLMemberEntry)))
            return {};
        std::lock_guard guard(desk->lock);
        for (GroupMsgDesk::Group& g : desk->groups[{corp, user}]) {
            if (g.record.Rtx_GroupID != id)
                continue;
            for (int32_t i = 0; i < count; ++i) {
                WLMemberEntry e{};
                // Copied into a local because the bytes in the body need not be aligned for the
                // record.
                std::memcpy(&e, r.body.constData() + 92 + qsizetype(i) * qsizetype(sizeof e), sizeof e);
                if (operation == 1) {
                    e.State = 1;
                    g.members.push_back(e);
                } else {
                    // Compares the whole fixed-size Mobile field, and one entry removes all
                    // members that match it.
                    std::erase_if(g.members, [&](const WLMemberEntry& m) {
                        return std::memcmp(m.Mobile, e.Mobile, sizeof m.Mobile) == 0;
                    });
                }
            }
            // Keeps the count in the record in step with the list after adding or removing.
            g.record.MemberCount = int32_t(g.members.size());
        }
        // A group id the account does not have gets this same reply.
        QByteArray reply(32, '\0');
        const int32_t done = end != 0 ? 1 : 0;
        std::memcpy(reply.data() + 28, &done, sizeof done);
        return One(CMD_EDIT_CHAT_MEMBERS, reply);
    });
}

}  // namespace standin
