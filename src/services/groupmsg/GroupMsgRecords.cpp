/*
 * Builds and parses the byte bodies of the group messaging requests and replies, and maps group
 * and task states to texts and icons. Make functions start from a zero-filled head, put integers
 * and whole records at fixed offsets, then append variable parts such as members, picture or text.
 * Read functions check the length first, then the counts, and copy out records only after that,
 * because the copying helpers do not check bounds themselves. A body that fails a check goes
 * through Dropped, which logs it and yields an empty optional. No state is kept between calls.
 */
#include "services/groupmsg/GroupMsgRecords.h"

#include "platform/RecordBytes.h"
#include "public/SAStatusLog/SAStatusLog.h"

#include <cstring>

namespace groupmsg {

namespace {

// Copies with memcpy because an offset in a body need not be aligned for an int32_t. An offset
// outside the body gives 0, so callers that must tell 0 from absent check the size first.
int32_t IntAt(QByteArrayView body, qsizetype offset)
{
    int32_t v = 0;
    if (offset >= 0 && offset + 4 <= body.size())
        std::memcpy(&v, body.data() + offset, 4);
    return v;
}

// Writes in the machine's own byte order and does not grow the array: offset + 4 must lie within
// the size the caller allocated.
void PutInt(QByteArray& bytes, qsizetype offset, int32_t v)
{
    std::memcpy(bytes.data() + offset, &v, 4);
}

// Copies the struct as it lies in memory, so T must be trivially copyable and the array already
// long enough for offset plus its size.
template <typename T>
void PutRecord(QByteArray& bytes, qsizetype offset, const T& record)
{
    std::memcpy(bytes.data() + offset, &record, sizeof record);
}

// Unlike IntAt this has no bounds check; each caller has compared the body size with the record's
// end before calling.
template <typename T>
T RecordAt(QByteArrayView body, qsizetype offset)
{
    T record;
    std::memcpy(&record, body.data() + offset, sizeof record);
    return record;
}

// A wide text from `offset` up to its NUL or the body's end.
QString WideTextAt(QByteArrayView body, qsizetype offset)
{
    // A reply that ends right after its record has no text at all; this also keeps the subtraction
    // below from going negative.
    if (offset >= body.size())
        return {};
    return platform::ReadWide(body.data() + offset, size_t(body.size() - offset) / 2);
}

// Returning nullopt_t lets readers with different optional types write "return Dropped(...)".
// ReadFetchReply also calls it just for the log line and ignores the result.
std::nullopt_t Dropped(int code, qsizetype size, const char* why)
{
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("AppError"));
    log.WriteText(QStringLiteral("Reply %1 of %2 bytes dropped: %3").arg(code).arg(size).arg(QLatin1String(why)));
    return std::nullopt;
}

// Whether `count` entries of `size` bytes from `offset` lie within `total` bytes.
bool Fits(qsizetype total, qsizetype offset, int64_t count, int64_t size)
{
    // The product is computed in 64 bits, so a large 32-bit count cannot wrap round to a small
    // one. With offset 80 and 136-byte entries, a count of 2 needs 352 bytes; a count of 0 needs
    // just the 80.
    return count >= 0 && offset + count * size <= total;
}

// Entries go out as raw 136-byte structs without separators, so the count written in the head is
// what tells where the members end.
void AppendMembers(QByteArray& bytes, const std::vector<WLMemberEntry>& members)
{
    for (const WLMemberEntry& m : members)
        bytes.append(reinterpret_cast<const char*>(&m), sizeof m);
}

}  // namespace

QString KindText(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("群发组");
    case 1: return QStringLiteral("讨论组");
    default: return QStringLiteral("未知群");
    }
}

QString GroupStateText(int state)
{
    switch (state) {
    case 0: return QStringLiteral("正在操作");
    case 1: return QString();
    case 2: return QStringLiteral("操作失败");
    default: return QStringLiteral("未知状态");
    }
}

// The state is tested before the kind: a discussion group in state 0 or 2 shows 2, not 1. Other
// states, unknown ones included, fall back to the kind's icon.
int GroupIcon(int kind, int state)
{
    if (state == 0 || state == 2)
        return 2;
    return kind == 1 ? 1 : 0;
}

// Several codes share one text, so the text alone does not give back the exact code; see
// TaskStateOfText.
QString TaskStateText(int code)
{
    switch (code) {
    case 0:
    case 1: return QStringLiteral("提交成功");
    case 2:
    case 3:
    case 4:
    case 5: return QStringLiteral("提交失败");
    case 6: return QStringLiteral("目标有误");
    case 7: return QStringLiteral("审核失败");
    case 10: return QStringLiteral("发送成功");
    case 11:
    case 13: return QStringLiteral("发送失败");
    case 12: return QStringLiteral("发送完成");
    case 20: return QStringLiteral("正在上传");
    default: return QStringLiteral("未知状态");
    }
}

int TaskIconAtLoad(int code)
{
    switch (code) {
    case 2: case 3: case 4: case 5: case 6: case 7: case 11: case 13: return 3;
    case 10: case 12: case 20: return 1;
    default: return 0;
    }
}

// Differs from the icon at load for code 12 alone, which gives 2 here and 1 there.
int TaskIconAfterRefresh(int code)
{
    return code == 12 ? 2 : TaskIconAtLoad(code);
}

// Where codes share a text, the lowest comes back: a row of state 5 shows "提交失败" and reads as 2,
// and 13 reads as 11. The table also knows texts that TaskStateText does not produce, such as
// "审核中". "未知状态" is not listed, so it gives kFinalState, which is not pending.
int TaskStateOfText(QStringView text)
{
    static const std::pair<const char16_t*, int> kMap[] = {
        {u"提交成功", 0}, {u"审核中", 1},   {u"提交失败", 2}, {u"目标有误", 6},  {u"审核失败", 7},  {u"发送成功", 10},
        {u"发送失败", 11}, {u"接收成功", 12}, {u"发送完成", 12}, {u"接收失败", 13}, {u"正在上传", 20},
    };
    for (const auto& [t, code] : kMap) {
        if (text == QStringView(t))
            return code;
    }
    return kFinalState;
}

bool IsPendingState(int code)
{
    return code == 0 || code == 1 || code == 10 || code == 11 || code == 20;
}

// ---- Requests.

QByteArray MakeListRequest(int32_t corpId, int32_t userId, int32_t groupId, int32_t row)
{
    QByteArray b(kListRequestBytes, '\0');
    PutInt(b, 0, corpId);
    PutInt(b, 4, userId);
    PutInt(b, 8, groupId);
    PutInt(b, 12, row);
    return b;
}

// The record ends at 12 + 1236 = 1248; the 64 bytes up to 1312 stay zero and the members start
// after them. The picture follows the last member, so its position depends on the member count.
QByteArray MakeAddRequest(int32_t corpId, int32_t userId, const _ANS_WLBox_Group_SeeData& record,
                          const std::vector<WLMemberEntry>& members, QByteArrayView picture)
{
    QByteArray b(kAddHeadBytes, '\0');
    PutInt(b, 0, corpId);
    PutInt(b, 4, userId);
    PutInt(b, 8, int32_t(members.size()));
    PutRecord(b, 12, record);
    AppendMembers(b, members);
    b.append(picture.data(), picture.size());
    return b;
}

// The body's length follows `room`, not the entries: room 3 with 2 entries gives 76 + 3 * 40 = 196
// bytes, a count of 2 and a last slot of zeros. Entries beyond `room` are left out.
QByteArray MakeDeleteRequest(int32_t corpId, int32_t userId, int room, const std::vector<DeleteEntry>& entries)
{
    QByteArray b(kDeleteHeadBytes + kDeleteEntryBytes * qsizetype(room), '\0');
    PutInt(b, 0, corpId);
    PutInt(b, 4, userId);
    const int n = std::min<int>(room, int(entries.size()));
    PutInt(b, 8, n);
    for (int i = 0; i < n; ++i) {
        PutInt(b, kDeleteHeadBytes + kDeleteEntryBytes * i, entries[i].row);
        PutInt(b, kDeleteHeadBytes + kDeleteEntryBytes * i + 4, entries[i].groupId);
    }
    return b;
}

QByteArray MakeModifyRequest(int32_t corpId, int32_t userId, int32_t row, bool withMembers,
                             const std::vector<WLMemberEntry>& members, ModifyOperation operation,
                             const _ANS_WLBox_Group_SeeData& record, QByteArrayView picture)
{
    QByteArray b(kModifyHeadBytes, '\0');
    PutInt(b, 0, corpId);
    PutInt(b, 4, userId);
    PutInt(b, 8, row);
    PutInt(b, 12, withMembers ? 1 : 0);
    // The count is written even when the flag is 0, since the members are appended either way and
    // the picture begins behind them.
    PutInt(b, 16, int32_t(members.size()));
    PutInt(b, 20, int32_t(operation));
    PutRecord(b, 24, record);
    AppendMembers(b, members);
    b.append(picture.data(), picture.size());
    return b;
}

// The record is sent as given, so the caller sets ChunkBytes and the other size fields beforehand.
// It ends at 584; zeros fill the rest of the 648-byte head before the content.
QByteArray MakeSendRequest(int32_t corpId, int32_t userId, const WLMessageRecord& record, QByteArrayView content)
{
    QByteArray b(kSendHeadBytes, '\0');
    PutInt(b, 0, corpId);
    PutInt(b, 4, userId);
    PutRecord(b, 8, record);
    b.append(content.data(), content.size());
    return b;
}

QByteArray TextContent(const QString& text)
{
    // The length is in UTF-16 units, two bytes each, and leaves out the NUL, which is added next:
    // "ab" becomes 6 bytes and an empty text 2.
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    bytes.append(2, '\0');
    return bytes;
}

QByteArray MakeChunkRequest(int32_t taskId, int32_t pictureSize, bool last, QByteArrayView chunk)
{
    // Zeroing first makes the 64 unused bytes go out as zeros rather than as stack contents.
    WLImageChunk head = platform::ZeroRecord<WLImageChunk>();
    head.TaskID = taskId;
    head.PictureSize = pictureSize;
    // Taken from the chunk itself, so the announced length agrees with the bytes appended below.
    head.ChunkLength = int32_t(chunk.size());
    head.LastChunk = last ? 1 : 0;
    QByteArray b = platform::RecordBytes(head);
    b.append(chunk.data(), chunk.size());
    return b;
}

// The limit of 200 entries is not enforced here; callers split longer lists. Each entry fills 12
// of its 44 bytes and the rest stay zero: 3 entries make 44 + 3 * 44 = 176 bytes.
QByteArray MakeQueryRequest(int32_t corpId, const std::vector<TaskQuery>& entries)
{
    QByteArray b(kQueryHeadBytes + kQueryEntryBytes * qsizetype(entries.size()), '\0');
    PutInt(b, 0, corpId);
    PutInt(b, 8, int32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const qsizetype at = kQueryHeadBytes + kQueryEntryBytes * qsizetype(i);
        PutInt(b, at, entries[i].taskId);
        PutInt(b, at + 4, entries[i].row);
        PutInt(b, at + 8, entries[i].state);
    }
    return b;
}

QByteArray MakeNumbersRequest(int32_t corpId, int32_t userId, int32_t groupId, int32_t taskId, int32_t kind)
{
    QByteArray b(kNumbersRequestBytes, '\0');
    PutInt(b, 0, corpId);
    PutInt(b, 4, userId);
    PutInt(b, 8, groupId);
    PutInt(b, 12, taskId);
    PutInt(b, 16, kind);
    return b;
}

QByteArray MakeFetchRequest(int32_t corpId, int32_t userId)
{
    QByteArray b(kFetchRequestBytes, '\0');
    PutInt(b, 0, corpId);
    PutInt(b, 4, userId);
    return b;
}

// ---- Replies.

std::optional<GroupListReply> ReadListReply(QByteArrayView body)
{
    constexpr qsizetype kRecord = sizeof(_ANS_WLBox_Group_SeeData), kMember = sizeof(WLMemberEntry);
    if (body.size() < 80)
        return Dropped(2102, body.size(), "shorter than its head");
    const int32_t n = IntAt(body, 0), m = IntAt(body, 4);
    GroupListReply reply;
    reply.groupId = IntAt(body, 8);
    reply.row = IntAt(body, 12);
    if (!Fits(body.size(), 80, n, kRecord))
        return Dropped(2102, body.size(), "fewer group records than its count");
    // A positive group id marks the answer for one group. A full list that happens to hold a
    // single group has id 0 and is not treated as one, so its member count is neither checked nor
    // used.
    reply.oneGroup = reply.groupId > 0 && n == 1;
    if (reply.oneGroup && !Fits(body.size(), 80 + kRecord, m, kMember))
        return Dropped(2102, body.size(), "fewer member entries than its count");
    // Reserved after Fits has accepted the count, so a negative or inflated count cannot ask for a
    // huge allocation.
    reply.groups.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        reply.groups.push_back(RecordAt<_ANS_WLBox_Group_SeeData>(body, 80 + kRecord * i));
    if (reply.oneGroup) {
        reply.members.reserve(size_t(m));
        for (int32_t i = 0; i < m; ++i)
            reply.members.push_back(RecordAt<WLMemberEntry>(body, 80 + kRecord + kMember * i));
    }
    return reply;
}

namespace {

// Shared by 2103 and 2105, whose bodies differ in where the record starts: 16 or 20, which puts
// the error text at 1252 or 1256. The size check ends at errorAt because the text may be absent.
std::optional<GroupResultReply> ReadGroupResult(int code, QByteArrayView body, qsizetype recordAt)
{
    const qsizetype errorAt = recordAt + qsizetype(sizeof(_ANS_WLBox_Group_SeeData));
    if (body.size() < errorAt)
        return Dropped(code, body.size(), "shorter than its group record");
    GroupResultReply reply;
    reply.result = IntAt(body, 0);
    reply.row = IntAt(body, 12);
    reply.record = RecordAt<_ANS_WLBox_Group_SeeData>(body, recordAt);
    // The text is read just for result 0, the failure value; otherwise `error` stays empty even if
    // the body carries one.
    if (reply.result == 0)
        reply.error = WideTextAt(body, errorAt);
    return reply;
}

}  // namespace

std::optional<GroupResultReply> ReadAddReply(QByteArrayView body)
{
    return ReadGroupResult(2103, body, 16);
}

std::optional<GroupResultReply> ReadModifyReply(QByteArrayView body)
{
    return ReadGroupResult(2105, body, 20);
}

// The error text, from byte 580 on, is read whatever the result is, so callers decide by
// Accepted() and not by whether `error` is empty.
std::optional<SendReply> ReadSendReply(QByteArrayView body)
{
    constexpr qsizetype kErrorAt = 4 + sizeof(WLMessageRecord);
    if (body.size() < kErrorAt)
        return Dropped(2107, body.size(), "shorter than its message record");
    SendReply reply;
    reply.result = IntAt(body, 0);
    reply.record = RecordAt<WLMessageRecord>(body, 4);
    reply.error = WideTextAt(body, kErrorAt);
    return reply;
}

std::optional<ChunkReply> ReadChunkReply(QByteArrayView body)
{
    if (body.size() < 20)
        return Dropped(2108, body.size(), "shorter than its head");
    return ChunkReply{IntAt(body, 4), IntAt(body, 16)};
}

std::optional<std::vector<TaskStatus>> ReadQueryReply(QByteArrayView body)
{
    if (body.size() < 36)
        return Dropped(2111, body.size(), "shorter than its head");
    const int32_t n = IntAt(body, 0);
    // Entries are 148 bytes apart though five integers, 20 bytes, are read from each: two entries
    // need 36 + 296 = 332 bytes.
    if (!Fits(body.size(), 36, n, 148))
        return Dropped(2111, body.size(), "fewer entries than its count");
    std::vector<TaskStatus> entries;
    entries.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const qsizetype at = 36 + 148 * qsizetype(i);
        entries.push_back({IntAt(body, at), IntAt(body, at + 4), IntAt(body, at + 8), IntAt(body, at + 12),
                           IntAt(body, at + 16)});
    }
    return entries;
}

std::optional<NumbersPart> ReadNumbersReply(QByteArrayView body)
{
    if (body.size() < 56)
        return Dropped(2112, body.size(), "shorter than its head");
    NumbersPart part;
    part.part = IntAt(body, 12);
    part.parts = IntAt(body, 16);
    const int32_t n = IntAt(body, 20);
    if (!Fits(body.size(), 56, n, 120))
        return Dropped(2112, body.size(), "fewer entries than its count");
    part.entries.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const char* at = body.data() + 56 + 120 * qsizetype(i);
        // An entry is a name of 32 units (64 bytes) followed by a number of 28 units (56 bytes),
        // which makes up the 120-byte step.
        part.entries.emplace_back(platform::ReadWide(at, 32), platform::ReadWide(at + 64, 28));
    }
    return part;
}

std::optional<std::vector<IncomingMessage>> ReadFetchReply(QByteArrayView body)
{
    constexpr qsizetype kRecord = sizeof(WLMessageRecord);
    if (body.size() < 48)
        return Dropped(2113, body.size(), "shorter than its head");
    // The count is not checked against the body here because messages vary in length. Nothing is
    // reserved from it, and each pass uses up at least one 576-byte record, so an inflated count
    // ends at the body's end.
    const int32_t n = IntAt(body, 12);
    if (n < 0)
        return Dropped(2113, body.size(), "negative count");
    // Every whole message is taken; the walk ends at the first one the body cuts, which is
    // dropped (and logged) with whatever the count says follows it.
    std::vector<IncomingMessage> messages;
    qsizetype at = 48;
    for (int32_t i = 0; i < n; ++i) {
        if (body.size() - at < kRecord) {
            Dropped(2113, body.size(), "fewer messages than its count; the whole ones are kept");
            break;
        }
        IncomingMessage message;
        message.record = RecordAt<WLMessageRecord>(body, at);
        at += kRecord;
        const int32_t length = message.record.TotalBytes;
        // Compared with what is left instead of adding length to `at`; this must pass before the
        // text is read or the position moves on, even for a message that is skipped.
        if (length < 0 || length > body.size() - at) {
            Dropped(2113, body.size(), "a message's content runs past the body; the whole ones are kept");
            break;
        }
        if (message.record.Rtx_GroupTaskID > 0) {
            message.text = platform::ReadWide(body.data() + at, size_t(length) / 2);
            messages.push_back(std::move(message));
        }
        // Moves by the full byte length, also for messages without a positive task id, so that the
        // next record is found in its place.
        at += length;
    }
    return messages;
}

// ---- Building replies.

QByteArray MakeListReply(int32_t groupId, int32_t row, const std::vector<_ANS_WLBox_Group_SeeData>& groups,
                         const std::vector<WLMemberEntry>& members)
{
    QByteArray b(80, '\0');
    PutInt(b, 0, int32_t(groups.size()));
    PutInt(b, 4, int32_t(members.size()));
    PutInt(b, 8, groupId);
    PutInt(b, 12, row);
    for (const auto& g : groups)
        b.append(reinterpret_cast<const char*>(&g), sizeof g);
    AppendMembers(b, members);
    return b;
}

namespace {

QByteArray ErrorText(const QString& error)
{
    return TextContent(error);
}

}  // namespace

// Bytes 4 to 15 stay zero, so the row that ReadAddReply finds at 12 is 0. An empty error still
// adds its two-byte NUL, giving 16 + 1236 + 2 = 1254 bytes.
QByteArray MakeAddReply(int32_t result, const _ANS_WLBox_Group_SeeData& record, const QString& error)
{
    QByteArray b(16 + sizeof record, '\0');
    PutInt(b, 0, result);
    PutRecord(b, 16, record);
    return b + ErrorText(error);
}

QByteArray MakeModifyReply(int32_t result, int32_t row, const _ANS_WLBox_Group_SeeData& record, const QString& error)
{
    QByteArray b(20 + sizeof record, '\0');
    PutInt(b, 0, result);
    PutInt(b, 12, row);
    PutRecord(b, 20, record);
    return b + ErrorText(error);
}

QByteArray MakeSendReply(int32_t result, const WLMessageRecord& record, const QString& error)
{
    QByteArray b(4 + sizeof record, '\0');
    PutInt(b, 0, result);
    PutRecord(b, 4, record);
    return b + ErrorText(error);
}

QByteArray MakeChunkReply(int32_t taskId, int32_t last)
{
    QByteArray b(20, '\0');
    PutInt(b, 4, taskId);
    PutInt(b, 16, last);
    return b;
}

QByteArray MakeQueryReply(const std::vector<TaskStatus>& entries)
{
    QByteArray b(36 + 148 * qsizetype(entries.size()), '\0');
    PutInt(b, 0, int32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const qsizetype at = 36 + 148 * qsizetype(i);
        PutInt(b, at, entries[i].taskId);
        PutInt(b, at + 4, entries[i].row);
        PutInt(b, at + 8, entries[i].state);
        PutInt(b, at + 12, entries[i].mobileAll);
        PutInt(b, at + 16, entries[i].mobileSent);
    }
    return b;
}

QByteArray MakeNumbersReply(int32_t part, int32_t parts, const std::vector<std::pair<QString, QString>>& entries)
{
    QByteArray b(56 + 120 * qsizetype(entries.size()), '\0');
    PutInt(b, 12, part);
    PutInt(b, 16, parts);
    PutInt(b, 20, int32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        char* at = b.data() + 56 + 120 * qsizetype(i);
        platform::WriteWide(at, 32, entries[i].first);
        platform::WriteWide(at + 64, 28, entries[i].second);
    }
    return b;
}

// Inverse of ReadFetchReply, except that messages without a positive task id are written here and
// skipped there.
QByteArray MakeFetchReply(const std::vector<IncomingMessage>& messages)
{
    QByteArray b(48, '\0');
    PutInt(b, 12, int32_t(messages.size()));
    for (const IncomingMessage& m : messages) {
        WLMessageRecord record = m.record;
        const QByteArray content = TextContent(m.text);
        // Set on a copy of the record, replacing the caller's value, because the reader uses it to
        // step to the next message. It includes the NUL: a two-letter text gives 6.
        record.TotalBytes = int32_t(content.size());
        b.append(reinterpret_cast<const char*>(&record), sizeof record);
        b.append(content);
    }
    return b;
}

}  // namespace groupmsg
