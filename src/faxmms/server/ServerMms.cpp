/*
 * Builds and parses the bodies of the scheduled MMS and MMS task messages. Requests start from
 * zeroed records that are filled and turned into bytes. Replies are read at fixed offsets through
 * IntAt and RecordsAt, which copy out of the body, so the results stay valid after the body is
 * gone. A count taken from a body is never trusted beyond the bytes that really follow.
 */
#include "faxmms/server/ServerMms.h"

#include "platform/RecordBytes.h"

#include <algorithm>
#include <cstring>

namespace faxmms::server {

namespace {

// Does no bounds check: the caller must have made sure that at + 4 bytes exist. Copying with
// memcpy also works where the offset is not aligned for an int32_t.
int32_t IntAt(QByteArrayView body, qsizetype at)
{
    int32_t v = 0;
    std::memcpy(&v, body.data() + at, 4);
    return v;
}

// The whole records of `count` (negative: none) that fit the body from `at`.
template <typename T>
std::vector<T> RecordsAt(QByteArrayView body, qsizetype at, int32_t count)
{
    // The division drops a record cut off at the end, and a body shorter than the start offset
    // gives room for none.
    const qsizetype room = std::max<qsizetype>(0, body.size() - at) / qsizetype(sizeof(T));
    // With a count of 5 and bytes for two and a half records, two are returned; a count of -1
    // gives an empty vector.
    const qsizetype n = std::clamp<qsizetype>(count, 0, room);
    std::vector<T> out(static_cast<size_t>(n));
    if (n)
        std::memcpy(out.data(), body.data() + at, size_t(n) * sizeof(T));
    return out;
}

// Reads id and row pairs whose count and items lie at separate offsets. A body too short to hold
// the count gives an empty list, just as a count of zero does.
std::vector<ScheduledMmsRef> RefsAt(QByteArrayView body, qsizetype countAt, qsizetype itemsAt)
{
    std::vector<ScheduledMmsRef> refs;
    if (body.size() < countAt + 4)
        return refs;
    for (const ScheduledMmsDeleteItem& item : RecordsAt<ScheduledMmsDeleteItem>(body, itemsAt, IntAt(body, countAt)))
        refs.push_back({item.ID, item.Row});
    return refs;
}

}  // namespace

QByteArray MakeScheduledMmsListRequest(int32_t corpId, int32_t userId)
{
    auto r = platform::ZeroRecord<ScheduledMmsListRequest>();
    r.CorpID = corpId;
    r.UserID = userId;
    return platform::RecordBytes(r);
}

std::optional<ScheduledMmsList> ReadScheduledMmsList(QByteArrayView body)
{
    // The head's last 64 bytes are not read: 12 bytes are enough to know the progress.
    if (body.size() < 12)
        return std::nullopt;
    ScheduledMmsList list;
    list.done = IntAt(body, 0);
    list.total = IntAt(body, 4);
    // A body that ends within the head still yields done and total, with no entries.
    list.entries = RecordsAt<ScheduledMmsEntry>(body, qsizetype(sizeof(ScheduledMmsListHeader)), IntAt(body, 8));
    return list;
}

QByteArray MakeScheduledMmsDeleteRequest(int32_t corpId, int32_t userId, const std::vector<ScheduledMmsRef>& refs)
{
    auto head = platform::ZeroRecord<ScheduledMmsDeleteHeader>();
    head.CorpID = corpId;
    head.UserID = userId;
    // The reader relies on this count, so it must equal the number of items appended below; an
    // empty refs sends the head alone with 0.
    head.Count = int32_t(refs.size());
    QByteArray body = platform::RecordBytes(head);
    body.reserve(body.size() + qsizetype(refs.size() * sizeof(ScheduledMmsDeleteItem)));
    for (const ScheduledMmsRef& ref : refs) {
        auto item = platform::ZeroRecord<ScheduledMmsDeleteItem>();
        item.ID = ref.id;
        item.Row = ref.row;
        body += platform::RecordBytes(item);
    }
    return body;
}

std::vector<ScheduledMmsRef> ReadScheduledMmsDeleteReply(QByteArrayView body)
{
    // The items start at byte 68, so a reply of 68 bytes gives no refs even if its count says 2.
    return RefsAt(body, 0, 68);
}

std::vector<ScheduledMmsRef> ReadScheduledMmsDeleteRequest(QByteArrayView body)
{
    // Reads back what MakeScheduledMmsDeleteRequest builds: the count at byte 8, the items
    // directly behind the head.
    return RefsAt(body, 8, qsizetype(sizeof(ScheduledMmsDeleteHeader)));
}

QString ScheduledMmsRecipient(const ScheduledMmsEntry& entry)
{
    QString text = PRAVLEN_WIDE(entry, ScheduledMmsEntry, Recipient);
    const QString extra = PRAVLEN_WIDE(entry, ScheduledMmsEntry, Extra);
    // The dash appears only with an extra text: "A" and "B" give "A-B", while "A" alone stays "A".
    if (!extra.isEmpty())
        text += QLatin1Char('-') + extra;
    return text;
}

QByteArray MakeListMmsTasksRequest(int32_t corpId)
{
    // Laid out as the SMS tasks' listing request.
    return sms::boxes::MakeListSmsTasksRequest(corpId);
}

std::optional<std::vector<_ANS_PLTaskMms_SeeData>> ReadMmsTaskList(QByteArrayView body)
{
    // No value means the count itself is missing, which callers can tell apart from a valid list
    // of zero tasks.
    if (body.size() < 4)
        return std::nullopt;
    return RecordsAt<_ANS_PLTaskMms_SeeData>(body, kMmsTaskListEntriesAt, IntAt(body, 0));
}

QByteArray MakeMmsTaskStateRequest(const _ANS_PLTaskMms_SeeData& task, int32_t newState, int32_t row)
{
    return sms::boxes::MakeTaskStateRequest<MmsTaskStateRequest>(task, newState, row);
}

QString MmsSizeText(int32_t bytes)
{
    // Always in units of 1024 bytes with one decimal: 1536 gives "1.5k" and 0 gives "0.0k".
    return QString::asprintf("%.1fk", double(bytes) / 1024.0);
}

}  // namespace faxmms::server
