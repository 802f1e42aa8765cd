#pragma once
// What the server-mirrored service lists share: the delete request {0, 0, n, n × {row, ID}}
// and its reply {i32, n, n × {row, ID}}, and reading a counted run of fixed records from a
// reply body without reading past it.
#include "platform/RecordBytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace reminders {

// The status column's texts of the three lists.
inline const QString kSwitchOnText = QStringLiteral(" 启用 ");
inline const QString kSwitchOffText = QStringLiteral("未启用");

// One row named by a delete request or its reply.
struct RowRef {
    int32_t row = 0;
    int32_t id = 0;
};

// 12 + 8 n bytes: two zero words, n, then the pairs in the order given.
QByteArray MakeDeleteRequest(const std::vector<RowRef>& rows);
// The pairs of a delete reply (n at +4, pairs from +8), as many as the body holds.
std::vector<RowRef> ReadDeleteReply(QByteArrayView body);

// The i32 at `at`, 0 when the body is too short.
int32_t ReadInt(QByteArrayView body, qsizetype at);

// `count` records of type T from `at`, bounded by the whole records the body holds; a negative
// count gives none.
template <typename T>
std::vector<T> ReadRecords(QByteArrayView body, qsizetype at, int32_t count)
{
    std::vector<T> records;
    if (count <= 0 || body.size() <= at)
        return records;
    const qsizetype room = (body.size() - at) / qsizetype(sizeof(T));
    const qsizetype n = std::min<qsizetype>(count, room);
    records.resize(size_t(n));
    if (n)
        std::memcpy(static_cast<void*>(records.data()), body.data() + at, size_t(n) * sizeof(T));
    return records;
}

// A reply of {i32 result, T}; nothing when the body is too short for T.
template <typename Out, typename T>
std::optional<Out> ReadResultAnd(QByteArrayView body)
{
    const auto record = platform::ReadRecord<T>(body.sliced(std::min<qsizetype>(4, body.size())));
    if (!record)
        return std::nullopt;
    return Out{ReadInt(body, 0), *record};
}

// A reply that echoes a modify request: {i32 result, i32 mode, i32 row, T}.
template <typename Out, typename T>
std::optional<Out> ReadChanged(QByteArrayView body)
{
    const auto record = platform::ReadRecord<T>(body.sliced(std::min<qsizetype>(12, body.size())));
    if (!record)
        return std::nullopt;
    return Out{ReadInt(body, 0), ReadInt(body, 4), ReadInt(body, 8), *record};
}

// A modify request: {i32 mode 0, i32 row, the record}.
template <typename T>
QByteArray ModifyBody(int32_t row, const T& record)
{
    QByteArray body(8, '\0');
    std::memcpy(body.data() + 4, &row, 4);
    return body + platform::RecordBytes(record);
}

}  // namespace reminders
