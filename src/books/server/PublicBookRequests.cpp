/*
 * Builds the request bodies of the public book as byte arrays with fixed offsets and reads the
 * matching replies back. Builders start from a zero-filled array and write only the known places,
 * so the gaps between them go out as zeros. Parsers check the length first and return no value for
 * a body that is too short. List bodies share a head of kListHeadSize bytes, with the entry count
 * at offset 0 and entries of equal size after it. No state is kept between calls.
 */
#include "books/server/PublicBookRequests.h"

#include "shell/WideField.h"

#include <cstring>

namespace pubbook {
namespace {

// Copies the bytes in the machine's own order. Nothing checks the range, so the body must already
// have its full size.
void PutInt(QByteArray& body, qsizetype at, int32_t value)
{
    std::memcpy(body.data() + at, &value, sizeof value);
}

int32_t IntAt(QByteArrayView body, qsizetype at)
{
    int32_t value = 0;
    std::memcpy(&value, body.data() + at, sizeof value);
    return value;
}

// The record goes out as its raw memory image, so a change to the struct's fields or packing
// changes the message.
template <typename T>
void PutRecord(QByteArray& body, qsizetype at, const T& record)
{
    std::memcpy(body.data() + at, &record, sizeof record);
}

void PutWide(QByteArray& body, qsizetype at, size_t chars, const QString& text)
{
    shell::SetWide(reinterpret_cast<char16_t*>(body.data() + at), chars, text);
}

QString WideAt(QByteArrayView body, qsizetype at, size_t chars)
{
    // The buffer holds 64 characters, so chars must not exceed that. Copying first also avoids
    // reading 16-bit characters from an unaligned address.
    char16_t field[64] = {};
    std::memcpy(field, body.data() + at, chars * 2);
    return shell::GetWide(field, chars);
}

// The entries a list reply holds: at most `count`, and only those whose bytes are there.
int WholeEntries(QByteArrayView body, int32_t count, int entrySize)
{
    if (count <= 0 || body.size() <= kListHeadSize)
        return 0;
    const qsizetype present = (body.size() - kListHeadSize) / entrySize;
    return static_cast<int>(std::min<qsizetype>(count, present));
}

}  // namespace

QByteArray MakeAddRequest(const GAddressRecord& record, bool runRow)
{
    QByteArray body(kAddRequestSize, '\0');
    PutInt(body, 0, 1);
    PutInt(body, 4, runRow ? 1 : 0);
    PutRecord(body, 136, record);
    return body;
}

QByteArray MakeModifyRequest(int32_t corpId, int row, const GAddressRecord& record)
{
    QByteArray body(kModifyRequestSize, '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, row);
    PutInt(body, 8, 1);
    // The company number travels in the head only; the copy lets the record's own field be cleared
    // without touching the caller's. The extra leading number puts the record at 140, four bytes
    // later than in an add request.
    GAddressRecord sent = record;
    sent.CorpID = 0;
    PutRecord(body, 140, sent);
    return body;
}

QByteArray MakeDeleteRequest(const QList<DeleteEntry>& entries)
{
    QByteArray body(kListHeadSize + kDeleteEntrySize * entries.size(), '\0');
    PutInt(body, 0, static_cast<int32_t>(entries.size()));
    qsizetype at = kListHeadSize;
    for (const DeleteEntry& e : entries) {
        PutInt(body, at, e.userId);
        PutInt(body, at + 4, e.row);
        at += kDeleteEntrySize;
    }
    return body;
}

// Uses the delete layout with a single entry. The marker in both number fields sets it apart from
// a real deletion, and the root code follows in the same entry.
QByteArray MakeRestoreDeleteRequest(const QString& rootCode)
{
    QByteArray body(kListHeadSize + kDeleteEntrySize, '\0');
    PutInt(body, 0, 1);
    PutInt(body, kListHeadSize, kRestoreMarker);
    PutInt(body, kListHeadSize + 4, kRestoreMarker);
    PutWide(body, kListHeadSize + 8, 16, rootCode);
    return body;
}

QByteArray MakeGroupRequest(bool ownCode, int32_t corpId, const GroupRecord& group)
{
    QByteArray body(kGroupRequestSize, '\0');
    PutInt(body, 0, ownCode ? 1 : 0);
    PutInt(body, 4, corpId);
    PutInt(body, 8, 1);
    PutRecord(body, 140, group);
    return body;
}

QByteArray MakePasteRequest(const QString& targetCode, bool copy, const QList<int32_t>& userIds)
{
    QByteArray body(kListHeadSize + kPasteEntrySize * userIds.size(), '\0');
    PutInt(body, 0, static_cast<int32_t>(userIds.size()));
    PutWide(body, 4, 16, targetCode);
    PutInt(body, 68, copy ? 1 : 0);
    qsizetype at = kListHeadSize;
    for (int32_t id : userIds) {
        PutInt(body, at, id);
        at += kPasteEntrySize;
    }
    return body;
}

QByteArray MakeCallLogRequest(int32_t corpId, int32_t userId, bool personalBook, int32_t contactId,
                              const QString& name)
{
    QByteArray body(kCallLogRequestSize, '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, userId);
    PutInt(body, 8, personalBook ? 1 : 0);
    PutInt(body, 12, contactId);
    // The name takes all the space after the four numbers, two bytes per character.
    PutWide(body, 16, (kCallLogRequestSize - 16) / 2, name);
    return body;
}

std::optional<RecordReply> ParseAddReply(QByteArrayView body)
{
    if (body.size() < 132 + kGAddressRecordSize)
        return std::nullopt;
    RecordReply reply;
    reply.result = IntAt(body, 0);
    // The result is dereferenced without a test, which relies on the length check above having
    // left enough bytes for a whole record.
    reply.record = *ReadGAddressRecord(body.sliced(132));
    return reply;
}

std::optional<RecordReply> ParseModifyReply(QByteArrayView body)
{
    if (body.size() < 136 + kGAddressRecordSize)
        return std::nullopt;
    RecordReply reply;
    // Here the row comes first and the result second, so the result sits at 4 and the record at
    // 136, not at 0 and 132 as in an add reply.
    reply.row = IntAt(body, 0);
    reply.result = IntAt(body, 4);
    reply.record = *ReadGAddressRecord(body.sliced(136));
    return reply;
}

std::optional<GroupReply> ParseGroupReply(QByteArrayView body)
{
    if (body.size() < 132 + qsizetype(sizeof(GroupRecord)))
        return std::nullopt;
    GroupReply reply;
    reply.result = IntAt(body, 0);
    std::memcpy(&reply.group, body.data() + 132, sizeof reply.group);
    return reply;
}

// Four bytes are enough, since a reply may carry just its count. The count is kept as received and
// can be larger than the number of entries, so loops should go by entries.
std::optional<DeleteReply> ParseDeleteReply(QByteArrayView body)
{
    if (body.size() < 4)
        return std::nullopt;
    DeleteReply reply;
    reply.count = IntAt(body, 0);
    const int n = WholeEntries(body, reply.count, kDeleteEntrySize);
    for (int i = 0; i < n; ++i) {
        const qsizetype at = kListHeadSize + qsizetype(i) * kDeleteEntrySize;
        reply.entries.append({IntAt(body, at), IntAt(body, at + 4)});
    }
    return reply;
}

std::optional<PasteReply> ParsePasteReply(QByteArrayView body)
{
    // The whole head is required here, unlike in a delete reply, because the target code and the
    // copy flag are read from it.
    if (body.size() < kListHeadSize)
        return std::nullopt;
    PasteReply reply;
    reply.count = IntAt(body, 0);
    reply.targetCode = WideAt(body, 4, 16);
    reply.copy = IntAt(body, 68) == 1;
    const int n = WholeEntries(body, reply.count, kPasteEntrySize);
    for (int i = 0; i < n; ++i)
        reply.userIds.append(IntAt(body, kListHeadSize + qsizetype(i) * kPasteEntrySize));
    return reply;
}

}  // namespace pubbook
