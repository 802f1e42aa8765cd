/*
 * Builds and reads the byte bodies of the channel-binding requests and replies, and keeps the
 * channel lists that give tags their names. Bodies are fixed heads with integers at set offsets,
 * followed by equal-sized entries. The Make functions size a zeroed buffer and copy values in; the
 * Read functions trust no count beyond the bytes present. Each offset and entry size appears on
 * both sides, so a layout change must be made in the writer and its reader together.
 */
#include "services/channels/ChannelBindings.h"

#include "platform/RecordBytes.h"

#include <cstring>

namespace channels {
namespace {

// Yields 0 when the four bytes are not all inside the body, so a short body reads as a count of
// none. The copy avoids an unaligned access and uses the machine's byte order.
int32_t IntAt(QByteArrayView bytes, qsizetype at)
{
    int32_t v = 0;
    if (at >= 0 && at + 4 <= bytes.size())
        std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Does no bounds check: the caller must have sized the buffer to at least at + 4.
void PutInt(QByteArray& bytes, qsizetype at, int32_t v)
{
    std::memcpy(bytes.data() + at, &v, 4);
}

// The whole entries of `size` bytes from `at` that a count of `count` asks for.
qsizetype Whole(QByteArrayView body, qsizetype at, int32_t count, qsizetype size)
{
    if (count <= 0 || body.size() <= at)
        return 0;
    // The smaller of the count asked for and the entries that fit: a count of 10 in a body of 868
    // bytes, with entries of 264 from 268, gives 600 / 264 = 2, and the last 72 bytes are ignored.
    return std::min<qsizetype>(count, (body.size() - at) / size);
}

}  // namespace

std::optional<ChannelCatalog> ChannelCatalog::Read(QByteArrayView body)
{
    // The slices below need at least a full header.
    if (body.size() < kHeaderBytes)
        return std::nullopt;
    ChannelCatalog c;
    // Header and entries are copied, as the body is only a view and the catalog outlives the call.
    c.m_header = body.first(kHeaderBytes).toByteArray();
    c.m_entries = body.sliced(kHeaderBytes).toByteArray();
    c.m_runs = groupmsg::ReadChannelRuns(body, kHeaderBytes, groupmsg::ChannelInfo::Read(body, 4));
    return c;
}

QString ChannelCatalog::GetChannelName(QChar tag, int carrier) const
{
    // Keeps the index into m_runs in range.
    if (carrier < 0 || carrier >= groupmsg::kCarriers)
        return kDefaultChannelName;
    for (const groupmsg::ChannelEntry& e : m_runs[size_t(carrier)])
        if (tag.unicode() == e.id)
            return e.name;
    return kDefaultChannelName;
}

QString AllNetworkText(const _ANS_TDSet_Data& b)
{
    switch (b.AllNetwork[0]) {
    case u'1': return QStringLiteral("非全网");
    case u'2': return QStringLiteral("全网");
    default: return QStringLiteral("默认");
    }
}

QString StatusText(const _ANS_TDSet_Data& b)
{
    return b.Status == 1 ? QStringLiteral("启用") : QStringLiteral("禁用");
}

_ANS_TDSet_Data NewBinding(int32_t corpId)
{
    // Starting from zeros means the fields not set here, the number among them, go out empty.
    auto b = platform::ZeroRecord<_ANS_TDSet_Data>();
    b.CorpID = corpId;
    b.Status = 1;
    PRAVLEN_SET_WIDE(b, _ANS_TDSet_Data, Tag, QStringLiteral("0000"));
    PRAVLEN_SET_WIDE(b, _ANS_TDSet_Data, AllNetwork, QStringLiteral("0"));
    return b;
}

QByteArray MakeListRequest(int32_t corpId, int32_t userId)
{
    QByteArray body(136, '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, userId);
    return body;
}

QByteArray MakeAddRequest(const _ANS_TDSet_Data& binding, int32_t count, const std::vector<_ANS_TDSet_InsData>& numbers)
{
    QByteArray body(kTDSetRequestBytes, '\0');
    std::memcpy(body.data() + 4, &binding, sizeof binding);
    // The count is the caller's and need not match the vector: a single add passes 1 with no
    // numbers. Three imported numbers make a body of 1000 + 3 * 48 = 1144 bytes.
    PutInt(body, 744, count);
    body.reserve(kTDSetRequestBytes + qsizetype(numbers.size()) * kInsDataBytes);
    for (const _ANS_TDSet_InsData& n : numbers)
        body += platform::RecordBytes(n);
    return body;
}

QByteArray MakeModifyRequest(const _ANS_TDSet_Data& binding, const std::vector<RowRef>& rows)
{
    QByteArray body(kTDSetRequestBytes + 24 * qsizetype(rows.size()), '\0');
    std::memcpy(body.data() + 4, &binding, sizeof binding);
    PutInt(body, 744, int32_t(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        // Only the first 8 of an entry's 24 bytes are filled: the second entry has its id at 1024
        // and its row at 1028, and 1032 to 1047 stay zero.
        PutInt(body, kTDSetRequestBytes + 24 * qsizetype(i), rows[i].bindId);
        PutInt(body, kTDSetRequestBytes + 24 * qsizetype(i) + 4, rows[i].row);
    }
    return body;
}

QByteArray MakeDeleteRequest(int32_t corpId, const std::vector<RowRef>& rows)
{
    QByteArray body(kListHeadBytes + kDeleteEntryBytes * qsizetype(rows.size()), '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 8, int32_t(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        // The second entry starts at 268 + 264 = 532 with the id, has the row at 536, and keeps
        // zeros in the rest.
        PutInt(body, kListHeadBytes + kDeleteEntryBytes * qsizetype(i), rows[i].bindId);
        PutInt(body, kListHeadBytes + kDeleteEntryBytes * qsizetype(i) + 4, rows[i].row);
    }
    return body;
}

std::vector<_ANS_TDSet_Data> ReadList(QByteArrayView body)
{
    const qsizetype n = Whole(body, kListHeadBytes, IntAt(body, 8), sizeof(_ANS_TDSet_Data));
    std::vector<_ANS_TDSet_Data> out(static_cast<size_t>(n));
    // Whole has already bounded n by the body, so the copy stays inside it; with n of 0 there is
    // nothing to copy.
    if (n)
        std::memcpy(out.data(), body.data() + kListHeadBytes, size_t(n) * sizeof(_ANS_TDSet_Data));
    return out;
}

QByteArray MakeListReply(const std::vector<_ANS_TDSet_Data>& records)
{
    QByteArray body(kListHeadBytes, '\0');
    PutInt(body, 8, int32_t(records.size()));
    for (const _ANS_TDSet_Data& r : records)
        body += platform::RecordBytes(r);
    return body;
}

std::optional<ChangeReply> ReadChange(QByteArrayView body)
{
    // The last integer sits at 1004, so 1008 bytes cover all that is read below; the record copy
    // has no check of its own.
    if (body.size() < 1008)
        return std::nullopt;
    ChangeReply r;
    r.result = IntAt(body, 0);
    std::memcpy(&r.record, body.data() + 8, sizeof r.record);
    r.count = IntAt(body, 1004);
    return r;
}

QByteArray MakeChangeReply(int32_t result, const _ANS_TDSet_Data& record, int32_t count)
{
    QByteArray body(1008, '\0');
    PutInt(body, 0, result);
    std::memcpy(body.data() + 8, &record, sizeof record);
    PutInt(body, 1004, count);
    return body;
}

std::vector<RowRef> ReadDeleteEntries(QByteArrayView body)
{
    const qsizetype n = Whole(body, kListHeadBytes, IntAt(body, 8), kDeleteEntryBytes);
    std::vector<RowRef> out;
    out.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype at = kListHeadBytes + kDeleteEntryBytes * i;
        out.push_back({IntAt(body, at), IntAt(body, at + 4)});
    }
    return out;
}

std::vector<_ANS_TDSet_InsData> ReadAddNumbers(QByteArrayView request)
{
    // A single add has count 1 but no bytes after the head, so it reads back as an empty list.
    const qsizetype n = Whole(request, kTDSetRequestBytes, IntAt(request, 744), kInsDataBytes);
    std::vector<_ANS_TDSet_InsData> out(static_cast<size_t>(n));
    if (n)
        std::memcpy(out.data(), request.data() + kTDSetRequestBytes, size_t(n) * kInsDataBytes);
    return out;
}

std::vector<RowRef> ReadModifyEntries(QByteArrayView request)
{
    // The stride of 24 must match MakeModifyRequest.
    const qsizetype n = Whole(request, kTDSetRequestBytes, IntAt(request, 744), 24);
    std::vector<RowRef> out;
    for (qsizetype i = 0; i < n; ++i)
        out.push_back({IntAt(request, kTDSetRequestBytes + 24 * i), IntAt(request, kTDSetRequestBytes + 24 * i + 4)});
    return out;
}

}  // namespace channels
