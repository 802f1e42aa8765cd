#pragma once
// The channel records of request and reply 147: the channel record that queries and changes
// the enterprise's channel per carrier (mobile, unicom, PHS, telecom), the channel lists of the
// reply, and the channel binding of one number.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace groupmsg {

inline constexpr int kChannelRecordBytes = 294;
inline constexpr int kChannelEntryBytes = 513;
// Reply 147: +0 result, +4 the channel record, then the channel lists.
inline constexpr int kChannelBlockBytes = 4 + kChannelRecordBytes;
inline constexpr int kCarriers = 4;   // mobile, unicom, PHS, telecom

struct ChannelInfo {
    int32_t operation = 0;    // +0: 0 query, 2 change
    int32_t allNetwork = 0;   // +4: the all-network option may be offered
    std::array<int32_t, kCarriers> counts{};   // +8, +12, +16, +34
    int32_t corpId = 0;       // +20
    int32_t force = 0;        // +24: force the all-network channel
    std::array<uint16_t, kCarriers> ids{};     // +28, +30, +32, +38

    // Reads 294 bytes at `at`; missing bytes read as zero.
    static ChannelInfo Read(QByteArrayView bytes, qsizetype at = 0);
    // 294 bytes, the rest zero.
    QByteArray ToBytes() const;
};

struct ChannelEntry {
    uint8_t id = 0;
    QString name;
};

using ChannelRuns = std::array<std::vector<ChannelEntry>, kCarriers>;

// The four runs of 513-byte entries that follow `at` in a reply (mobile first), as long as the
// record's counts say; a run is cut where the body ends and a negative count reads as none.
ChannelRuns ReadChannelRuns(QByteArrayView bytes, qsizetype at, const ChannelInfo& info);
// One entry (for tests and the stand-in).
QByteArray MakeChannelEntry(uint8_t id, const QString& name);

// One channel binding (740 bytes).
struct _ANS_TDSet_Data {
    int32_t BindID;          // +0
    int32_t Row;             // +4: the list row a modify names or a modify reply refreshes
    int32_t CorpID;          // +8: the enterprise, set before every add or modify
    int32_t Reserved;        // +12
    int32_t Status;          // +16: 1 enabled
    char16_t Mobile[32];     // +20
    char16_t Tag[32];        // +84: one channel ID character per carrier, '0' the default
    char16_t AllNetwork[32]; // +148: first character '0' default, '1' not all-network, '2' all-network
    char16_t Remark[264];    // +212
};
static_assert(sizeof(_ANS_TDSet_Data) == 740);
static_assert(offsetof(_ANS_TDSet_Data, Status) == 16);
static_assert(offsetof(_ANS_TDSet_Data, Mobile) == 20);
static_assert(offsetof(_ANS_TDSet_Data, Tag) == 84);
static_assert(offsetof(_ANS_TDSet_Data, AllNetwork) == 148);
static_assert(offsetof(_ANS_TDSet_Data, Remark) == 212);

}  // namespace groupmsg
