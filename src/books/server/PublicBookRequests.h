#pragma once
// The public book's change requests and their replies as they travel to and from the platform
// (little-endian, texts UTF-16 zero-terminated, every byte not named zero). Replies are read
// only as far as the body really reaches: a count promising more entries than the body holds
// is cut to the entries present.
#include "foundation/SqlLike.h"
#include "shell/postlogin/GAddressRecord.h"
#include "shell/groups/GroupRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace pubbook {

inline constexpr int kAddRequestSize = 1452;      // 2097, record at 136
inline constexpr int kModifyRequestSize = 1456;   // 2096, record at 140
inline constexpr int kListHeadSize = 132;         // 44 and 49, entries from 132
inline constexpr int kDeleteEntrySize = 168;
inline constexpr int kPasteEntrySize = 20;
inline constexpr int kGroupRequestSize = 484;     // 45, GroupRecord at 140
inline constexpr int kCallLogRequestSize = 208;   // 2082
inline constexpr int32_t kRestoreMarker = -100;

// 2097. `runRow`: the row belongs to an upload or a restore.
QByteArray MakeAddRequest(const GAddressRecord& record, bool runRow);
// 2096 for the contact at list index `row`.
QByteArray MakeModifyRequest(int32_t corpId, int row, const GAddressRecord& record);
struct DeleteEntry {
    int32_t userId = 0;
    int32_t row = 0;
};
// 44 with one entry per row (n may be 0).
QByteArray MakeDeleteRequest(const QList<DeleteEntry>& entries);
// 44 of a restore: the single -100 entry with the account's root code (empty: whole book).
QByteArray MakeRestoreDeleteRequest(const QString& rootCode);
// 45. `ownCode`: GroupID carries the group's own code (a row of a run), else the parent's.
QByteArray MakeGroupRequest(bool ownCode, int32_t corpId, const GroupRecord& group);
// 49: move (after a cut) or copy the contacts into the group `targetCode`.
QByteArray MakePasteRequest(const QString& targetCode, bool copy, const QList<int32_t>& userIds);
// 2082 for a contact of the public book (book flag 0) or the personal one (1).
QByteArray MakeCallLogRequest(int32_t corpId, int32_t userId, bool personalBook, int32_t contactId,
                              const QString& name);

struct RecordReply {          // 2097 and 45 (result at 0, record at 132), 2096 (row, result, record at 136)
    int32_t row = -1;
    int32_t result = 0;
    GAddressRecord record{};
};
std::optional<RecordReply> ParseAddReply(QByteArrayView body);
std::optional<RecordReply> ParseModifyReply(QByteArrayView body);
struct GroupReply {
    int32_t result = 0;
    GroupRecord group{};
};
std::optional<GroupReply> ParseGroupReply(QByteArrayView body);
struct DeleteReply {
    int32_t count = 0;            // as sent; kRestoreMarker for the restore's delete-all
    QList<DeleteEntry> entries;   // the whole entries the body holds, at most count
};
std::optional<DeleteReply> ParseDeleteReply(QByteArrayView body);
struct PasteReply {
    int32_t count = 0;
    QString targetCode;
    bool copy = false;
    QList<int32_t> userIds;       // the whole entries the body holds
};
std::optional<PasteReply> ParsePasteReply(QByteArrayView body);

// A text for a LIKE pattern with '\' as escape character: '%', '_' and '\' stand for
// themselves.
using foundation::EscapeLike;

}  // namespace pubbook
