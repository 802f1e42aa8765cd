/*
 * Converts forwarding targets between Qt strings, fixed 64-byte records and the packed lists made
 * of them.
 */
#include "selfservice/ForwardUserRecord.h"

#include "platform/RecordBytes.h"

#include <algorithm>
#include <cstring>

namespace selfservice {

ForwardUserRecord MakeForwardUser(const QString& name, const QString& mobile)
{
    ForwardUserRecord r = platform::ZeroRecord<ForwardUserRecord>();
    PRAVLEN_SET_WIDE(r, ForwardUserRecord, Name, name);
    PRAVLEN_SET_WIDE(r, ForwardUserRecord, Mobile, mobile);
    return r;
}

QString ForwardName(const ForwardUserRecord& record)
{
    return PRAVLEN_WIDE(record, ForwardUserRecord, Name);
}

QString ForwardMobile(const ForwardUserRecord& record)
{
    return PRAVLEN_WIDE(record, ForwardUserRecord, Mobile);
}

std::vector<ForwardUserRecord> ReadForwardUsers(QByteArrayView bytes, qsizetype at, qsizetype count)
{
    std::vector<ForwardUserRecord> out;
    if (at < 0 || at > bytes.size() || count <= 0)
        return out;
    // The check above keeps the difference from going negative. With 200 bytes, at 8 and count 5,
    // (200 - 8) / 64 = 3 records are read.
    const qsizetype n = std::min(count, (bytes.size() - at) / kForwardUserBytes);
    out.resize(size_t(n));
    // An empty vector may have a null data pointer, which memcpy must not get even for zero bytes.
    if (n)
        std::memcpy(out.data(), bytes.data() + at, size_t(n) * kForwardUserBytes);
    return out;
}

QByteArray ForwardUsersBytes(const std::vector<ForwardUserRecord>& records)
{
    // The struct is exactly 64 bytes, so the vector's storage already is the packed list.
    return QByteArray(reinterpret_cast<const char*>(records.data()), qsizetype(records.size()) * kForwardUserBytes);
}

}  // namespace selfservice
