/*
 * Converts the channel records of request and reply 147 between bytes and structures at fixed
 * offsets. A reply is read in two steps: ChannelInfo::Read yields the counts, and ReadChannelRuns
 * uses them to split up the entries that follow.
 */
#include "services/groupmsg/dialogs/ChannelRecords.h"

#include "platform/RecordBytes.h"

#include <algorithm>
#include <cstring>

namespace groupmsg {

namespace {

// The fourth carrier breaks the even spacing: its count at 34 follows the three ids, and its id at
// 38 follows that count.
constexpr qsizetype kCountAt[kCarriers] = {8, 12, 16, 34};
constexpr qsizetype kIdAt[kCarriers] = {28, 30, 32, 38};

template <typename T>
T ValueAt(QByteArrayView bytes, qsizetype at)
{
    T v{};
    // Copied rather than cast, since an offset such as 34 is not aligned for an int32_t.
    if (at >= 0 && at + qsizetype(sizeof(T)) <= bytes.size())
        std::memcpy(&v, bytes.data() + at, sizeof(T));
    return v;
}

template <typename T>
void Put(QByteArray& bytes, qsizetype at, T v)
{
    // There is no bounds check here; the caller provides the room. ToBytes reaches at most 38 + 2
    // = 40 of its 294 bytes.
    std::memcpy(bytes.data() + at, &v, sizeof(T));
}

}  // namespace

ChannelInfo ChannelInfo::Read(QByteArrayView bytes, qsizetype at)
{
    ChannelInfo info;
    info.operation = ValueAt<int32_t>(bytes, at + 0);
    info.allNetwork = ValueAt<int32_t>(bytes, at + 4);
    info.corpId = ValueAt<int32_t>(bytes, at + 20);
    info.force = ValueAt<int32_t>(bytes, at + 24);
    for (int i = 0; i < kCarriers; ++i) {
        info.counts[size_t(i)] = ValueAt<int32_t>(bytes, at + kCountAt[i]);
        info.ids[size_t(i)] = ValueAt<uint16_t>(bytes, at + kIdAt[i]);
    }
    return info;
}

QByteArray ChannelInfo::ToBytes() const
{
    QByteArray bytes(kChannelRecordBytes, '\0');
    Put(bytes, 0, operation);
    Put(bytes, 4, allNetwork);
    Put(bytes, 20, corpId);
    Put(bytes, 24, force);
    for (int i = 0; i < kCarriers; ++i) {
        Put(bytes, kCountAt[i], counts[size_t(i)]);
        Put(bytes, kIdAt[i], ids[size_t(i)]);
    }
    return bytes;
}

ChannelRuns ReadChannelRuns(QByteArrayView bytes, qsizetype at, const ChannelInfo& info)
{
    ChannelRuns runs;
    for (int i = 0; i < kCarriers; ++i) {
        for (int32_t n = 0; n < info.counts[size_t(i)]; ++n) {
            // Counts of 2, 0, 1, 0 need 3 * 513 = 1539 bytes. With 1100 left, two entries are read
            // and the third ends the whole read, so an oversized count cannot run past the body.
            if (at < 0 || at + kChannelEntryBytes > bytes.size())
                return runs;
            ChannelEntry entry;
            entry.id = uint8_t(bytes[at]);
            // One id byte and 256 two-byte characters make up the 513 bytes of an entry.
            entry.name = platform::ReadWide(bytes.data() + at + 1, 256);
            runs[size_t(i)].push_back(std::move(entry));
            at += kChannelEntryBytes;
        }
    }
    return runs;
}

QByteArray MakeChannelEntry(uint8_t id, const QString& name)
{
    QByteArray bytes(kChannelEntryBytes, '\0');
    bytes[0] = char(id);
    platform::WriteWide(bytes.data() + 1, 256, name);
    return bytes;
}

}  // namespace groupmsg
